' What the user missed: every notification that closed unseen, newest first.
Set history = CreateObject("Nubelo.History")   ' a snapshot of the journal
WScript.Echo history.Count & " outcomes"
For Each entry In history
    If Not entry.Seen Then WScript.Echo entry.ClosedAt & "  " & entry.Result & "  " & entry.Header
Next
Set last = history.Find("nightly-backup")   ' the latest with that tag, or Nothing
If Not last Is Nothing Then WScript.Echo "nightly-backup: " & last.Result
