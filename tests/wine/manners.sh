# The system side of a notification's manners: through manners_host, which
# links the popup engine and the Win32 platform in directly, and through
# nubelo-popup.exe.
#   state   the shell's answer under Wine, as the popups see it
#   sounds  awkward sounds (missing, a folder, a FIFO, devices, a pipe,
#           1 MiB names) start without holding up the thread that asks
#   theme   a "system" theme popup of nubelo-popup.exe in a screenshot: the
#           panel in the system's window colour, the frame in its highlight
#           colour
source "$(dirname "$0")/lib.sh"
manners=("$WINE" "$NUBELO_MANNERS_HOST")

case $1 in
state)
    run state "${manners[@]}" state
    # Wine's shell either lacks the query or says so itself.
    expect state 'STATE=AcceptsNotifications' "the shell's answer counts as accepting notifications"
    expect state 'SHOWS-NORMAL=1' "so a normal notification is not held back"
    ;;
sounds)
    mkfifo "$WORK/fifo"
    run sounds "${manners[@]}" sounds "$(winpath "$WORK")"
    for what in alias missing-alias wave missing-file folder fifo device console pipe huge-alias huge-path; do
        expect sounds "STARTED $what" "a sound request for $what returns to its caller"
    done
    expect sounds 'THREAD-PUMPS=1' "the asking thread goes on pumping its messages"
    ;;
theme)
    source "$(dirname "$0")/face_lib.sh"
    tool=("$WINE" "$NUBELO_WINDOW_TOOL")
    start host bash -c '"$@"; echo "EXIT=$?"' - "$WINE" "$NUBELO_POPUP" --header "System colours" \
        --body "Panel, text and frame" --theme system
    face_popups 1 host
    face_geometry 0
    run colours "${manners[@]}" colours
    HIGHLIGHT_RGB=$(tr -d '\r' <"$WORK/colours" | sed -n 's/^HIGHLIGHT-COLOUR=//p')
    check_theme() {
        face_crop 0 "$WORK/popup.png"
        # The panel's lower left corner, below the icon column: no control covers it.
        expect_pixel "$WORK/popup.png" $((PANEL_L + 2)) $((PANEL_B - 3)) "$WINDOW_RGB" \
            "the panel is the system's window colour"
        expect_pixel "$WORK/popup.png" "$FRAME_L" $(((FRAME_T + FRAME_B) / 2)) "$HIGHLIGHT_RGB" \
            "the frame is the system's highlight colour"
    }
    face_poll 30 check_theme
    echo "ok - a system theme popup's panel is the system's window colour ($WINDOW_RGB)"
    echo "ok - and its frame the system's highlight colour ($HIGHLIGHT_RGB), not the classic light blue"
    run close "${tool[@]}" close 60
    finish host 60
    expect host 'EVICTED' "the themed notification closes as any other closed from outside"
    expect host 'EXIT=14' "and nubelo-popup exits with 14"
    ;;
*)
    fail "unknown case $1"
    ;;
esac
