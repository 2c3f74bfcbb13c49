' Every property from literals, then from variables (which VBScript passes by
' reference); a modal popup closed by the test's click on its close image,
' then a timed modal popup that closes by itself. cscript says nothing about
' an error that stops a script, so the last line marks a full run.
Option Explicit
Dim d, icon, header, body, seconds, height, width, level, modal

Set d = CreateObject("Nubelo.Display")
d.Icon = 1
d.Header = "Literal header"
d.Body = "Literal body"
d.DisplayTimeSeconds = 0
d.PopupHeight = 1230
d.PopupWidth = 5160
d.TransparencyLevel = 0
d.ModalForm = True

icon = 2
header = "VBScript popup"
body = "Set from variables; click the close image."
seconds = 0
height = 1500
width = 6000
level = 100
modal = True
d.Icon = icon
d.Header = header
d.Body = body
d.DisplayTimeSeconds = seconds
d.PopupHeight = height
d.PopupWidth = width
d.TransparencyLevel = level
d.ModalForm = modal
d.Popup
WScript.Echo "CLOSEDBY=" & d.ClosedBy

seconds = 1
d.DisplayTimeSeconds = seconds
d.Popup
WScript.Echo "CLOSEDBY=" & d.ClosedBy
WScript.Echo "SCRIPT-OK"
