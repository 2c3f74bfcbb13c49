# Nubelo.Notification end to end, from a C++ host with an event sink:
#   hover     a real pointer rests on a 2-second notification for 5 s: it
#             stays up, and closes with AUTOCLOSE about 2 s after the
#             pointer has left
#   button    a real click on the second of two buttons: ButtonClicked(2),
#             then Closed("BUTTON2"), and the result BUTTON2
#   evicted   four newer popups of other processes evict it: EVICTED
#   queued    with WaitForRoom and four popups standing it is queued, and
#             shows once one of them has closed
#   progress  a notification with two buttons and a progress bar: a progress
#             update moves the bar's pixels while the window keeps its title
#             and rectangle; the screenshot goes to $NUBELO_FACE_OUT
source "$(dirname "$0")/lib.sh"
host=("$WINE" "$NUBELO_NOTIFICATION_HOST")
display=("$WINE" "$NUBELO_POPUP_HOST")
tool=("$WINE" "$NUBELO_WINDOW_TOOL")

# The pointer starts away from the corner where the popups stand.
xdotool mousemove 0 0

# window NAME: sets X Y W H from the latest WINDOW line of NAME.
window() {
    read -r _ X Y W H < <(tr -d '\r' <"$WORK/$1" | grep '^WINDOW ' | tail -1)
}

# line_number NAME REGEX: where the first line matching REGEX is in NAME's output.
line_number() { tr -d '\r' <"$WORK/$1" | grep -nxE "$2" | head -1 | cut -d: -f1; }

now_ms() { date +%s%3N; }

case $1 in
hover)
    start n "${host[@]}" --header "Hover" --body "The pointer rests on it" --seconds 2
    wait_line n 'EVENT Shown' 60
    wait_line n 'WINDOW .*' 30
    window n
    xdotool mousemove $((X + W / 2)) $((Y + H / 2))
    # Resting for 5 s: more than twice its time.
    sleep 5
    if grep -q '^EVENT Closed' "$WORK/n"; then
        show n
        fail "the notification closed while the pointer rested on it"
    fi
    echo "ok - it stays up while the pointer rests on it for 5 s"
    xdotool mousemove 0 0
    left=$(now_ms)
    wait_line n 'EVENT Closed AUTOCLOSE' 30
    after=$(($(now_ms) - left))
    echo "# closed $after ms after the pointer left"
    ((after >= 1500)) || fail "it closed $after ms after the pointer left, before 2 s"
    ((after <= 6000)) || fail "it closed $after ms after the pointer left, long after 2 s"
    echo "ok - it closes with AUTOCLOSE about 2 s after the pointer has left"
    finish n 30
    expect n 'RESULT AUTOCLOSE' "its result is AUTOCLOSE"
    ;;
button)
    start n "${host[@]}" --header "Buttons" --body "Click the second" --button "One" --button "Two"
    wait_line n 'EVENT Shown' 60
    run point "${tool[@]}" button-point 60 2 2
    read -r x y < <(tr -d '\r' <"$WORK/point")
    xdotool mousemove "$x" "$y"
    xdotool click 1
    finish n 60
    expect n 'EVENT ButtonClicked 2' "a click on the second button raises ButtonClicked(2)"
    expect n 'EVENT Closed BUTTON2' "then Closed(\"BUTTON2\")"
    [ "$(line_number n 'EVENT ButtonClicked 2')" -lt "$(line_number n 'EVENT Closed BUTTON2')" ] ||
        fail "Closed came before ButtonClicked"
    echo "ok - ButtonClicked comes before Closed"
    expect n 'RESULT BUTTON2' "and the result is BUTTON2"
    [ "$(grep -c '^EVENT Closed' "$WORK/n")" -eq 1 ] || fail "Closed was raised more than once"
    echo "ok - Closed is raised once"
    xdotool mousemove 0 0
    ;;
evicted)
    start n "${host[@]}" --header "Evicted" --body "Four newer popups make room"
    wait_line n 'EVENT Shown' 60
    for i in 1 2 3 4; do
        start "d$i" "${display[@]}" --header "Newer $i" --body "Another process" --time 2
        run "shown$i" "${tool[@]}" wait-shown 60 $((i + 1 > 4 ? 4 : i + 1))
    done
    wait_line n 'EVENT Closed EVICTED' 60
    finish n 60
    expect n 'RESULT EVICTED' "four newer popups of other processes evict it: EVICTED"
    for i in 1 2 3 4; do finish "d$i" 60; done
    ;;
queued)
    for i in 1 2 3 4; do
        start "d$i" "${display[@]}" --header "Standing $i" --body "Untimed" --time 0
        run "shown$i" "${tool[@]}" wait-shown 60 "$i"
    done
    start n "${host[@]}" --header "Queued" --body "Waits for room" --seconds 1 --wait-for-room
    wait_line n 'STATE queued' 60
    echo "ok - with four popups standing it is queued"
    sleep 1
    if grep -q '^EVENT Shown' "$WORK/n"; then fail "the queued notification showed with four standing"; fi
    echo "ok - and does not show while they stand"
    run close "${tool[@]}" close 60
    wait_line n 'EVENT Shown' 60
    echo "ok - it shows once one of the four has closed"
    wait_line n 'EVENT Closed AUTOCLOSE' 60
    finish n 60
    expect n 'RESULT AUTOCLOSE' "and then closes by itself"
    for i in 1 2 3; do run "close$i" "${tool[@]}" close 60; done
    for i in 1 2 3 4; do finish "d$i" 60; done
    ;;
progress)
    mkdir -p "$NUBELO_FACE_OUT"
    start n "${host[@]}" --icon 3 --header "Copying files" --body "12 of 60 files copied." \
        --button "Pause" --button "Cancel" --progress 20 --on-file "$(winpath "$WORK/go")" \
        --set-progress 80
    wait_line n 'EVENT Shown' 60
    wait_line n 'TITLE .*' 30
    window n
    before_window=$(tr -d '\r' <"$WORK/n" | grep -E '^(WINDOW|TITLE) ')
    crop() { import -window root "$WORK/shot.png" && convert "$WORK/shot.png" -crop "${W}x${H}+$X+$Y" +repage -strip "$1"; }
    # The settled face, once two screenshots in a row agree.
    crop "$WORK/before.png"
    for ((i = 0; i < 50; i++)); do
        sleep 0.2
        crop "$WORK/again.png"
        [ "$(compare -metric AE "$WORK/before.png" "$WORK/again.png" null: 2>&1)" = 0 ] && break
        cp "$WORK/again.png" "$WORK/before.png"
    done
    cp "$WORK/before.png" "$NUBELO_FACE_OUT/notification.png"
    echo "ok - its screenshot is $NUBELO_FACE_OUT/notification.png"
    touch "$WORK/go"
    wait_line n 'UPDATED' 30
    changed=
    for ((i = 0; i < 50; i++)); do
        crop "$WORK/after.png"
        differing=$(compare -metric AE "$WORK/before.png" "$WORK/after.png" null: 2>&1 || true)
        if [[ $differing =~ ^[0-9]+$ ]] && ((differing > 0)); then changed=$differing && break; fi
        sleep 0.2
    done
    [ -n "$changed" ] || fail "the progress update changed no pixel of the popup"
    echo "ok - the progress update redraws the popup in place ($changed pixels changed)"
    # What changed is a strip as low as the bar and wider than the 60 % it grew
    # by would make a third of the popup: the bar's pixels, nothing else.
    read -r cw ch cx cy < <(convert "$WORK/before.png" "$WORK/after.png" -compose difference -composite \
        -threshold 0 -trim -format '%w %h %X %Y\n' info:)
    cx=${cx#+} cy=${cy#+}
    echo "# changed: ${cw}x${ch} at ${cx},${cy} in the ${W}x${H} popup"
    ((ch <= 14 && cw * 3 >= W)) || fail "the change (${cw}x${ch} at ${cx},${cy}) is not the bar's strip"
    ((cy > H / 2 && cy + ch < H - 5)) || fail "the change at ${cx},${cy} is not above the buttons in the lower half"
    echo "ok - the pixels that changed are the bar's: a strip ${cw} wide and ${ch} high above the buttons"
    wait_line n 'WINDOW .*' 30
    sleep 0.5
    after_window=$(tr -d '\r' <"$WORK/n" | grep -E '^(WINDOW|TITLE) ' | tail -2)
    [ "$before_window" = "$after_window" ] ||
        fail "the window changed: before '$before_window', after '$after_window'"
    echo "ok - the window keeps its title and its rectangle"
    run close "${tool[@]}" close 60
    finish n 60
    expect n 'RESULT EVICTED' "closed from outside it ends with EVICTED"
    ;;
*)
    fail "unknown case $1"
    ;;
esac
