' Bad values put from a script into Nubelo.Notification: Err.Number is what
' VBScript numbers a type mismatch (13) or an overflow (6), Err.Description
' names the member and what it takes. Each case prints one line,
' "CASE|number|description"; the last line marks a full run.
Option Explicit
Dim n, number, description

Sub Report(name)
    WScript.Echo name & "|" & number & "|" & description
End Sub

Set n = CreateObject("Nubelo.Notification")
On Error Resume Next
n.Progress = "abc"
number = Err.Number : description = Err.Description : Err.Clear
Report "Progress=abc"
n.Progress = 1E12
number = Err.Number : description = Err.Description : Err.Clear
Report "Progress=1E12"
n.Icon = 100000
number = Err.Number : description = Err.Description : Err.Clear
Report "Icon=100000"
n.Theme = "dark"
number = Err.Number : description = Err.Description : Err.Clear
Report "Theme=dark"
n.Wait "soon"
number = Err.Number : description = Err.Description : Err.Clear
Report "Wait soon"
On Error GoTo 0

n.Theme = 7
n.Priority = 7
WScript.Echo "READ-BACK|" & n.Progress & "|" & n.Theme & "|" & n.Priority
WScript.Echo "SCRIPT-OK"
