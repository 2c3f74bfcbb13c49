' Creates Nubelo.Display, sets a property and reads ClosedBy (empty before
' any popup). cscript says nothing about an error that stops a script, so
' only a full run prints the line.
Option Explicit
Dim d
Set d = CreateObject("Nubelo.Display")
d.Header = "Created"
WScript.Echo "CREATED CLOSEDBY=" & d.ClosedBy
