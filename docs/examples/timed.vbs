' A timed popup: it closes by itself after 2 seconds.
Set popup = CreateObject("Nubelo.Display")
popup.Icon = 3
popup.Header = "Backup finished"
popup.Body = "All files were copied."
popup.DisplayTimeSeconds = 2
popup.ModalForm = True   ' Popup returns once the popup has closed
popup.Popup
WScript.Echo popup.ClosedBy   ' AUTOCLOSE
