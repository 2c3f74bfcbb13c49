' Tag's errors through late binding: a tag that breaks the rules is refused
' with E_INVALIDARG and a description, and the tag stays as it was.
Set n = CreateObject("Nubelo.Notification")
n.Tag = "Backup"
WScript.Echo "TAG=" & n.Tag
On Error Resume Next
n.Tag = String(65, "x")
WScript.Echo "LONG=" & Hex(Err.Number) & " " & Err.Description
Err.Clear
WScript.Echo "KEPT=" & n.Tag
n.Tag = "a" & vbTab & "b"
WScript.Echo "CONTROL=" & Hex(Err.Number) & " " & Err.Description
Err.Clear
n.Tag = String(64, "y")
WScript.Echo "SIXTY-FOUR=" & Hex(Err.Number) & " " & Len(n.Tag)
On Error GoTo 0
n.Tag = ""
WScript.Echo "EMPTY=[" & n.Tag & "]"
WScript.Echo "DONE"
