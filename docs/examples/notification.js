// A progress bar, updated in place while the notification is shown.
var n = new ActiveXObject("Nubelo.Notification");
n.Header = "Copying files";
n.Body = "Please wait.";
n.Progress = 0;
n.DisplayTimeSeconds = 2;
n.Show();
for (var done = 10; done <= 100; done += 10) {
    n.Wait(100);              // runs the popup for 100 ms; "" while it is up
    n.Progress = done;
}
n.Body = "All files copied.";
WScript.Echo(n.Wait(-1));     // AUTOCLOSE
