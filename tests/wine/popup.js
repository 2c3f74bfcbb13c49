// Every property from literals, then from variables; a modal popup closed by
// the test's click on its close image, then a timed modal popup that closes
// by itself. The last line marks a full run (cscript is silent on errors).
var d = new ActiveXObject("Nubelo.Display");
d.Icon = 1;
d.Header = "Literal header";
d.Body = "Literal body";
d.DisplayTimeSeconds = 0;
d.PopupHeight = 1230;
d.PopupWidth = 5160;
d.TransparencyLevel = 0;
d.ModalForm = true;

var icon = 3, seconds = 0, height = 1400, width = 5600, level = 90, modal = -1;
var header = "JScript: \u20ac \u4e2d\u6587";
var body = "Set from variables; click the close image.";
d.Icon = icon;
d.Header = header;
d.Body = body;
d.DisplayTimeSeconds = seconds;
d.PopupHeight = height;
d.PopupWidth = width;
d.TransparencyLevel = level;
d.ModalForm = modal;
d.Popup();
WScript.Echo("CLOSEDBY=" + d.ClosedBy);

seconds = 1;
d.DisplayTimeSeconds = seconds;
d.Popup();
WScript.Echo("CLOSEDBY=" + d.ClosedBy);
WScript.Echo("SCRIPT-OK");
