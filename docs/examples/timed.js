// A timed popup with the mail icon, a little transparent.
var popup = new ActiveXObject("Nubelo.Display");
popup.Icon = 6;
popup.Header = "New message";
popup.Body = "From: build server";
popup.DisplayTimeSeconds = 2;
popup.TransparencyLevel = 90;
popup.ModalForm = true;
popup.Popup();
WScript.Echo(popup.ClosedBy);   // AUTOCLOSE
