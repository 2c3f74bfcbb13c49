# A popup of the C++ host seen and handled from another process.
#   properties  title tag, pixel size, no task-bar button, topmost, layer
#               alpha; closed by a WM_CLOSE posted by another process
#   released    the host releases Display right after a modeless Popup and
#               asks COM to free unused libraries; the popup lives on
#   foreground  the window the user works in stays in the foreground
source "$(dirname "$0")/lib.sh"
host=("$WINE" "$NUBELO_POPUP_HOST")
tool=("$WINE" "$NUBELO_WINDOW_TOOL")

case $1 in
properties)
    start host "${host[@]}" --header "Window properties" --body "Seen from another process" \
        --time 0 --transparency 50
    run info "${tool[@]}" info 60
    expect info "TITLE=$TAG_PATTERN" "the title is the identity tag"
    expect info 'TITLE-LENGTH=41' "the tag is 41 characters"
    expect info 'SIZE=344x82' "the design size is 344 x 82 pixels at 96 dpi"
    expect info 'TOOLWINDOW=1' "the popup is a tool window (no task-bar button)"
    expect info 'APPWINDOW=0' "the popup does not ask for a task-bar button"
    expect info 'TOPMOST=1' "the popup is topmost after its slide-in"
    expect info 'ALPHA=128' "TransparencyLevel 50 reads back as alpha 128"
    run close "${tool[@]}" close 60
    finish host 60
    expect host 'CLOSEDBY=OKCLICK' "an untimed popup closed by WM_CLOSE keeps the OKCLICK preset"
    ;;
released)
    start host "${host[@]}" --header "Released" --body "Display is gone, the popup stays" \
        --time 0 --release
    wait_line host 'LOADED-AFTER-FREE=.*' 60
    # The popup must still slide in and turn topmost: its timers run on.
    run close "${tool[@]}" close 60
    finish host 60
    expect host 'CANUNLOAD-WHILE-SHOWN=S_FALSE' "DllCanUnloadNow says no while a popup is shown"
    expect host 'LOADED-AFTER-FREE=yes' "freeing unused libraries leaves the DLL loaded"
    expect host 'CLOSEDBY=OKCLICK' "the popup still closes by WM_CLOSE"
    expect host 'CANUNLOAD-AFTER=S_OK' "DllCanUnloadNow says yes once everything is gone"
    ;;
foreground)
    start holder "${tool[@]}" hold-focus 60
    wait_line holder 'READY' 60
    start host "${host[@]}" --header "Arriving" --body "Without taking the foreground" --time 0
    finish holder 90
    finish host 60
    expect holder 'FOREGROUND-KEPT=1' "the foreground window stays the same through the popup's life"
    expect host 'CLOSEDBY=OKCLICK' "the popup closed by WM_CLOSE"
    ;;
*)
    fail "unknown case $1"
    ;;
esac
