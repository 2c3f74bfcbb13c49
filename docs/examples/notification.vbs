' A notification with two buttons; Wait returns its own result.
Set n = CreateObject("Nubelo.Notification")
n.Header = "Disk almost full"
n.Body = "C: has 2 GB left."
n.Icon = 2
n.DisplayTimeSeconds = 3
n.AddButton "Clean up"
n.AddButton "Later"
n.Show
WScript.Echo n.Wait(-1)   ' BUTTON1, BUTTON2, AUTOCLOSE, EXIT, EVICTED ...
