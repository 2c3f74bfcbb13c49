# Nubelo.Notification end to end, from a C++ host with an event sink:
#   hover     a real pointer rests on a 2-second notification for 5 s: it
#             stays up, and closes with AUTOCLOSE about 2 s after the
#             pointer has left
#   parked    the pointer parked where a 2-second notification slides in:
#             the window comes under it, the pointer never moves, and the
#             notification closes on time
#   moved     the same, then the pointer moves a few pixels on the popup:
#             it stays up while the pointer rests there, and closes about 2 s
#             after the pointer has left
#   okbar     the OK push button's pixels are the same with a full bar as
#             with none
#   literal   the header "R&D" is drawn wider than "RD": its "&" shows
#   long      a long header and body grow the popup, within a quarter of
#             the screen's height
#   three     three long captions widen the popup, within the screen
#   scripts   Hebrew is right-aligned; CJK, Hebrew, symbols and emoji are
#             drawn from fonts that have them, not as boxes
#   tooltip   a body cut with an ellipsis shows whole in a tooltip when the
#             pointer rests on the popup, a cut caption over its button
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

# settled NAME OUT: once NAME's popup has slid in, its picture, taken when two
# screenshots in a row agree; sets X Y W H.
settled() {
    wait_line "$1" 'EVENT Shown' 60
    wait_line "$1" 'WINDOW .*' 30
    window "$1"
    local i
    import -window root "$WORK/shot.png"
    convert "$WORK/shot.png" -crop "${W}x${H}+$X+$Y" +repage -strip "$2"
    for ((i = 0; i < 50; i++)); do
        sleep 0.2
        import -window root "$WORK/shot.png"
        convert "$WORK/shot.png" -crop "${W}x${H}+$X+$Y" +repage -strip "$WORK/again.png"
        [ "$(compare -metric AE "$2" "$WORK/again.png" null: 2>&1)" = 0 ] && return 0
        cp "$WORK/again.png" "$2"
    done
}

# shown_face NAME OUT HOST-ARGS...: shows a notification, takes its settled
# picture, closes it.
shown_face() {
    local name=$1 out=$2
    shift 2
    start "$name" "${host[@]}" "$@"
    settled "$name" "$out"
    run "close_$name" "${tool[@]}" close 60
    finish "$name" 60
}

case $1 in
hover)
    # 4 s, so that a loaded machine's delay between the popup's settling and
    # the pointer's arrival does not use up its time first.
    start n "${host[@]}" --header "Hover" --body "The pointer rests on it" --seconds 4
    wait_line n 'EVENT Shown' 60
    wait_line n 'WINDOW .*' 30
    window n
    xdotool mousemove $((X + W / 2)) $((Y + H / 2))
    # Resting for 5 s: more than its time.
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
    ((after <= 6000)) || fail "it closed $after ms after the pointer left, long after its time"
    echo "ok - it closes with AUTOCLOSE, at least 2 s and at most its time after the pointer has left"
    finish n 30
    expect n 'RESULT AUTOCLOSE' "its result is AUTOCLOSE"
    ;;
parked | moved)
    # The popup's slot is the screen's lower right corner (no window manager:
    # the work area is the whole screen).
    read -r screen_w screen_h < <(xdotool getdisplaygeometry)
    px=$((screen_w - 100)) py=$((screen_h - 40))
    xdotool mousemove "$px" "$py"
    start n "${host[@]}" --header "Pointer $1" --body "The pointer waits where the popup arrives" --seconds 2
    wait_line n 'EVENT Shown' 60
    shown=$(now_ms)
    wait_line n 'WINDOW .*' 30
    window n
    ((X <= px && px < X + W && Y <= py && py < Y + H)) ||
        fail "the popup at $X,$Y (${W}x$H) did not slide in under the pointer at $px,$py"
    echo "ok - the popup slid in under the parked pointer"
    if [ "$1" = parked ]; then
        wait_line n 'EVENT Closed AUTOCLOSE' 30
        after=$(($(now_ms) - shown))
        echo "# closed $after ms after it slid in"
        ((after <= 6000)) || fail "it closed $after ms after it slid in: the parked pointer held it"
        echo "ok - a pointer that never moved holds nothing: it closed on time"
    else
        xdotool mousemove $((px - 3)) $((py - 2))
        sleep 5
        if grep -q '^EVENT Closed' "$WORK/n"; then
            show n
            fail "the notification closed while the moved pointer rested on it"
        fi
        echo "ok - once the pointer has moved on it, it stays up while the pointer rests there for 5 s"
        xdotool mousemove 0 0
        left=$(now_ms)
        wait_line n 'EVENT Closed AUTOCLOSE' 30
        after=$(($(now_ms) - left))
        echo "# closed $after ms after the pointer left"
        ((after >= 1500 && after <= 6000)) || fail "it closed $after ms after the pointer left, not about 2 s"
        echo "ok - it closes with AUTOCLOSE, at least 2 s and at most its time after the pointer has left"
    fi
    finish n 30
    expect n 'RESULT AUTOCLOSE' "its result is AUTOCLOSE"
    xdotool mousemove 0 0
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
okbar)
    # The OK push button stands in the row below the bar: its pixels are the
    # same with a full bar as with none (counted from the lower right corner).
    mkdir -p "$NUBELO_FACE_OUT"
    shown_face plain "$WORK/plain.png" --icon 3 --header "Backup finished" --body "All files were copied."
    plain_w=$W plain_h=$H
    shown_face bar "$NUBELO_FACE_OUT/ok-and-bar.png" --icon 3 --header "Backup finished" \
        --body "All files were copied." --progress 100
    [ "$W" = "$plain_w" ] || fail "the bar changed the width from $plain_w to $W"
    corner() { convert "$1" -crop "90x22+$(($2 - 90))+$(($3 - 22))" +repage "$4"; }
    corner "$WORK/plain.png" "$plain_w" "$plain_h" "$WORK/ok-plain.png"
    corner "$NUBELO_FACE_OUT/ok-and-bar.png" "$W" "$H" "$WORK/ok-bar.png"
    differ=$(compare -metric AE "$WORK/ok-plain.png" "$WORK/ok-bar.png" null: 2>&1 || true)
    [ "$differ" = 0 ] || fail "the OK button's corner differs in $differ pixels between no bar and a full bar"
    echo "ok - the OK button's pixels are the same with the bar at 100 as with no bar (${plain_w}x$plain_h, ${W}x$H)"
    echo "ok - its picture is $NUBELO_FACE_OUT/ok-and-bar.png"
    ;;
literal)
    # "R&D" is drawn with its "&": wider than "RD", which the old face showed.
    header_width() { # PICTURE: the header's ink, right of the icon and left of the close image
        convert "$1" -crop "200x22+58+4" +repage -fuzz 20% -trim -format '%w' info:
    }
    shown_face amp "$WORK/amp.png" --header "R&D" --body "Tom & Jerry && friends"
    with=$(header_width "$WORK/amp.png")
    shown_face plain "$WORK/rd.png" --header "RD" --body "Tom & Jerry && friends"
    without=$(header_width "$WORK/rd.png")
    echo "# header ink: \"R&D\" $with px, \"RD\" $without px"
    ((with >= without + 4)) || fail "\"R&D\" draws $with px wide, \"RD\" $without px: the \"&\" is not drawn"
    echo "ok - the header \"R&D\" is drawn with its \"&\" ($with px against $without px for \"RD\")"
    ;;
long)
    # A long header and a 20-line body: the window grows, to at most a
    # quarter of the screen's height, and shows whole lines ending in "…".
    mkdir -p "$NUBELO_FACE_OUT"
    body=""
    for i in $(seq 1 20); do body+="Line $i of a long body, with some more words to wrap. "; done
    shown_face long "$NUBELO_FACE_OUT/long-body.png" --icon 3 --seconds 60 \
        --header "A header long enough to take a second line, with descenders: gjpqy" --body "$body"
    read -r _ screen_h < <(xdotool getdisplaygeometry)
    ((H > 82 && H <= screen_h / 4)) || fail "the popup is $H pixels high, not more than 82 and at most $((screen_h / 4))"
    echo "ok - the long body grows the popup to $H pixels, within a quarter of the screen"
    echo "ok - its picture is $NUBELO_FACE_OUT/long-body.png"
    ;;
three)
    # Three long captions: the popup widens so that each shows whole.
    mkdir -p "$NUBELO_FACE_OUT"
    shown_face three "$NUBELO_FACE_OUT/three-buttons.png" --icon 4 --header "Updates are ready" \
        --body "Restart to finish installing them." --button "Install the update now" \
        --button "Remind me tomorrow" --button "Never ask again"
    read -r screen_w _ < <(xdotool getdisplaygeometry)
    ((W > 344 && W <= screen_w)) || fail "the popup is $W pixels wide, not more than 344 and at most $screen_w"
    echo "ok - three long captions widen the popup to $W pixels"
    echo "ok - its picture is $NUBELO_FACE_OUT/three-buttons.png"
    ;;
tooltip)
    # A body cut with "…" reads whole in a tooltip once the pointer comes.
    body=""
    for i in $(seq 1 30); do body+="Line $i of a body longer than ten lines. "; done
    start n "${host[@]}" --header "Tooltip" --body "$body"
    wait_line n 'EVENT Shown' 60
    wait_line n 'WINDOW .*' 30
    window n
    # What the screen shows outside the popup: nothing but the black root,
    # until the tooltip comes.
    outside() {
        import -window root "$WORK/shot.png"
        convert "$WORK/shot.png" -alpha off -fill black -draw "rectangle $X,$Y $((X + W - 1)),$((Y + H - 1))" \
            -fill white +opaque black -format '%[fx:int(mean*w*h+0.5)]' info:
    }
    before=$(outside)
    xdotool mousemove $((X + W / 2)) $((Y + H / 2))
    sleep 0.2
    xdotool mousemove $((X + W / 2 + 3)) $((Y + H / 2 + 2))
    tip=0
    for ((i = 0; i < 50; i++)); do
        tip=$(($(outside) - before))
        ((tip > 2000)) && break
        sleep 0.2
    done
    cp "$WORK/shot.png" "$NUBELO_FACE_OUT/tooltip-shot.png" 2>/dev/null || true
    ((tip > 2000)) || fail "no tooltip showed by the popup ($tip pixels changed outside it)"
    echo "ok - a tooltip shows the text once the pointer rests on the popup ($tip pixels outside it)"
    xdotool mousemove 0 0
    run close "${tool[@]}" close 60
    finish n 60
    # A caption cut with "…" on its button shows whole in a tooltip over it:
    # a tooltip of its own, a few lines high, not the body's.
    caption=""
    for i in $(seq 1 8); do caption+="Caption $i "; done
    start c "${host[@]}" --header "Caption" --body "$body" --button "$caption"
    wait_line c 'EVENT Shown' 60
    wait_line c 'WINDOW .*' 30
    window c
    before=$(outside)
    run point "${tool[@]}" button-point 60 1 1
    read -r bx by < <(tr -d '\r' <"$WORK/point")
    xdotool mousemove "$bx" "$by"
    sleep 0.2
    xdotool mousemove $((bx + 2)) $((by + 1))
    tip=0
    for ((i = 0; i < 50; i++)); do
        tip=$(($(outside) - before))
        ((tip > 300)) && break
        sleep 0.2
    done
    ((tip > 300)) || fail "no tooltip showed over the cut caption ($tip pixels changed outside the popup)"
    high=$(convert "$WORK/shot.png" -alpha off -fill black -draw "rectangle $X,$Y $((X + W - 1)),$((Y + H - 1))" \
        -trim -format '%h' info:)
    echo "# the caption's tooltip: $tip pixels, $high rows"
    ((high < 80)) || fail "the tooltip over the button is $high rows high: the body's, not the caption's"
    echo "ok - a cut caption shows whole in a tooltip over its button"
    xdotool mousemove 0 0
    run close_c "${tool[@]}" close 60
    finish c 60
    ;;
scripts)
    mkdir -p "$NUBELO_FACE_OUT"
    # Right-to-left: the header's ink ends at its band's right edge (at 96
    # dpi 2 + (5100 - 405) / 15 = 315 pixels in) and starts far from its left.
    shown_face rtl "$NUBELO_FACE_OUT/right-to-left.png" --icon 3 --seconds 60 \
        --header $'\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd' \
        --body $'\u05d4\u05e7\u05d1\u05e6\u05d9\u05dd \u05d4\u05d5\u05e2\u05ea\u05e7\u05d5 \u05d1\u05d4\u05e6\u05dc\u05d7\u05d4'
    read -r iw ix < <(convert "$NUBELO_FACE_OUT/right-to-left.png" -crop "262x22+58+4" +repage -fuzz 20% -trim \
        -format '%w %X\n' info:)
    left=$((58 + ${ix#+})) right=$((58 + ${ix#+} + iw))
    echo "# the Hebrew header's ink: $left to $right"
    ((right >= 305 && right <= 316 && left > 150)) ||
        fail "the Hebrew header is drawn from $left to $right, not right-aligned at 315"
    echo "ok - a header in Hebrew is right-aligned"
    echo "ok - its picture is $NUBELO_FACE_OUT/right-to-left.png"
    # Characters the face font lacks: the same ones in another order draw
    # other pixels, where boxes for missing glyphs would all look the same.
    body_area() { convert "$1" -crop "264x16+58+36" +repage "$2"; }
    for pair in $'\u4e00\u4e8c\u4e09\u56db|\u56db\u4e09\u4e8c\u4e00|CJK' \
        $'\u05d0\u05d1\u05d2\u05d3|\u05d3\u05d2\u05d1\u05d0|Hebrew' \
        $'\u2602\u2605\u265e\u263a|\u263a\u265e\u2605\u2602|symbols' \
        $'\U0001f600\U0001f431\U0001f680|\U0001f680\U0001f431\U0001f600|emoji'; do
        IFS='|' read -r one other what <<<"$pair"
        shown_face one "$WORK/one.png" --seconds 60 --header "Script" --body "$one"
        shown_face other "$WORK/other.png" --seconds 60 --header "Script" --body "$other"
        body_area "$WORK/one.png" "$WORK/one-body.png"
        body_area "$WORK/other.png" "$WORK/other-body.png"
        differ=$(compare -metric AE "$WORK/one-body.png" "$WORK/other-body.png" null: 2>&1 || true)
        ink=$(convert "$WORK/one-body.png" -fuzz 10% -fill black +opaque white -negate \
            -format '%[fx:int(mean*w*h+0.5)]' info:)
        echo "# $what: $ink pixels of ink, $differ pixels differ between the two orders"
        [[ $differ =~ ^[0-9]+$ ]] && ((differ > 20 && ink > 20)) ||
            fail "$what: drawn as the same shapes in either order ($differ pixels differ): boxes, not glyphs"
        cp "$WORK/one.png" "$NUBELO_FACE_OUT/script-$(tr ' ' - <<<"$what").png"
        echo "ok - $what: drawn from a font that has them"
    done
    ;;
*)
    fail "unknown case $1"
    ;;
esac
