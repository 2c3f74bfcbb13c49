# The popup's face read from a screenshot of the X display: where each
# control should stand at the screen's resolution, the pixels there, and the
# artwork they should show. Sourced by face.sh after lib.sh.
#
# face_popups N [HOST...] waits until N popups have settled and reads where
#                        they stand: DPI, WINDOW_RGB, POPUP_X/Y/W/H[i] (oldest
#                        first); shows the hosts' output when they do not
# face_geometry I        the control rectangles of popup I, in pixels from
#                        its window's top-left corner (variables below)
# face_poll SECONDS WHAT CHECK...   takes screenshots until CHECK passes or
#                        the time is up; CHECK runs with the shot in $SHOT

: "${NUBELO_ARTWORK_DIR:?the artwork folder of the build (set by tests/wine/CMakeLists.txt)}"
: "${NUBELO_FACE_OUT:?a folder for the screenshots (set by tests/wine/CMakeLists.txt)}"
face_tool=("$WINE" "$NUBELO_FACE_TOOL")
FACE_FAILURES=()

face_popups() {
    local count=$1 line i=0 name
    shift
    if ! "${face_tool[@]}" popups 60 "$count" >"$WORK/popups" 2>&1; then
        show popups
        for name in "$@"; do show "$name"; done
        fail "$count popup(s) did not settle"
    fi
    POPUP_X=() POPUP_Y=() POPUP_W=() POPUP_H=()
    while read -r line; do
        case $line in
        DPI=*) DPI=${line#DPI=} ;;
        WINDOW-COLOUR=*) WINDOW_RGB=${line#WINDOW-COLOUR=} ;;
        POPUP\ *)
            read -r _ POPUP_X[i] POPUP_Y[i] POPUP_W[i] POPUP_H[i] <<<"$line"
            i=$((i + 1))
            ;;
        esac
    done < <(tr -d '\r' <"$WORK/popups")
}

# px TWIPS: pixels at the screen's resolution, halves to even.
px() { awk -v t="$1" -v d="$DPI" 'BEGIN { printf "%.0f", t * d / 1440 }'; }
# scaled PIXELS_AT_96: an artwork size at the screen's resolution.
scaled() { awk -v p="$1" -v d="$DPI" 'BEGIN { printf "%.0f", p * d / 96 }'; }

# The design popup's controls. Window twips come from its pixels; panel
# controls count from the panel's corner, each length snapped on its own.
face_geometry() {
    local i=$1 tpp
    tpp=$((1440 / DPI))
    WIN_W=${POPUP_W[i]} WIN_H=${POPUP_H[i]}
    local W=$((WIN_W * tpp)) H=$((WIN_H * tpp))
    FRAME_L=$(px 20) FRAME_T=$(px 20)
    FRAME_R=$((FRAME_L + $(px $((W - 15)))))
    FRAME_B=$((FRAME_T + $(px $((H - 15)))))
    # drawn inside the window
    if ((FRAME_R > WIN_W)); then FRAME_R=$WIN_W; fi
    if ((FRAME_B > WIN_H)); then FRAME_B=$WIN_H; fi
    PANEL_L=$(px 30) PANEL_T=$(px 30)
    PANEL_R=$((PANEL_L + $(px $((W - 60)))))
    PANEL_B=$((PANEL_T + $(px $((H - 60)))))
    ICON_L=$((PANEL_L + $(px 30))) ICON_T=$((PANEL_T + $(px 120)))
    TEXT_L=$((PANEL_L + $(px 840)))
    HEADER_T=$((PANEL_T + $(px 30))) HEADER_W=$(px $((W - 60 - 1245))) HEADER_H=$(px 360)
    BODY_T=$((PANEL_T + $(px 480))) BODY_W=$(px $((W - 60 - 1130))) BODY_H=$(px $((H - 60 - 615)))
    EXIT_L=$((PANEL_L + $(px $((W - 60 - 330))))) EXIT_T=$((PANEL_T + $(px 30)))
    EXIT_SIDE=$(scaled 16)
    OK_W=$(scaled 45) OK_H=$(scaled 31)
    OK_L=$((PANEL_L + $(px $((W / 2 - OK_W * tpp)))))
    OK_T=$((PANEL_T + $(px $((H - OK_H * tpp - 50)))))
    OK_VISIBLE=$((PANEL_B - OK_T))
    if ((OK_VISIBLE > OK_H)); then OK_VISIBLE=$OK_H; fi
}

# face_crop I OUT: popup I cut out of the screenshot $SHOT.
face_crop() {
    convert "$SHOT" -crop "${POPUP_W[$1]}x${POPUP_H[$1]}+${POPUP_X[$1]}+${POPUP_Y[$1]}" +repage -alpha off "$2"
}

# pixel FILE X Y: "r g b"
pixel() {
    convert "$1" -crop "1x1+$2+$3" +repage -alpha off -depth 8 txt:- |
        sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}

# count_near FILE X Y W H "R G B" FUZZ%: pixels of the area within FUZZ of the colour.
count_near() {
    local rgb differ
    rgb="rgb($(tr ' ' , <<<"$6"))"
    convert "$1" -crop "$4x$5+$2+$3" +repage -alpha off "$WORK/near.png"
    convert -size "$4x$5" "xc:$rgb" "$WORK/solid.png"
    differ=$(compare -metric AE -fuzz "$7" "$WORK/near.png" "$WORK/solid.png" null: 2>&1 | sed 's/[^0-9].*//' || true)
    echo $(($4 * $5 - ${differ:-0}))
}

# extent FILE X Y W H "R G B": "width height left top" of what differs from
# the colour in the area (left and top within the area); "0 0 0 0" if nothing.
extent() {
    local rgb box
    rgb="rgb($(tr ' ' , <<<"$6"))"
    box=$(convert "$1" -crop "$4x$5+$2+$3" +repage -alpha off -bordercolor "$rgb" -border 1 \
        -fuzz 3% -format '%@' info:)
    if [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && ((BASH_REMATCH[1] > 0 &&
        BASH_REMATCH[1] <= $4 && BASH_REMATCH[2] <= $5)); then
        echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]} $((BASH_REMATCH[3] - 1)) $((BASH_REMATCH[4] - 1))"
    else
        echo "0 0 0 0"
    fi
}

# artwork NAME WIDTH "R G B" OUT [ROWS]: the image of the artwork's icon file
# that is WIDTH pixels wide, laid on the colour, cut to its first ROWS rows.
artwork() {
    local file=$NUBELO_ARTWORK_DIR/$1.ico index=-1 n=0 w h
    while read -r w h; do
        if [ "$w" = "$2" ]; then index=$n; fi
        n=$((n + 1))
    done < <(identify -format '%w %h\n' "$file")
    if [ "$index" -lt 0 ]; then
        echo "no $2-pixel image in $file" >&2
        return 1
    fi
    convert "$file[$index]" -background "rgb($(tr ' ' , <<<"$3"))" -flatten -alpha off \
        ${5:+-crop "$2x$5+0+0" +repage} "$4"
}

# differing FILE X Y REFERENCE: pixels of the area at X, Y (the reference's
# size) that differ from the reference by more than a rounding's worth.
differing() {
    local size
    size=$(identify -format '%wx%h' "$4")
    convert "$1" -crop "$size+$2+$3" +repage "$WORK/area.png"
    compare -metric AE -fuzz 4% "$4" "$WORK/area.png" null: 2>&1 | sed 's/[^0-9].*//' || true
}

# expect_same FILE X Y REFERENCE WHAT: the area shows the reference, but for
# one pixel in fifty.
expect_same() {
    local diff size w h
    diff=$(differing "$1" "$2" "$3" "$4")
    read -r w h < <(identify -format '%w %h\n' "$4")
    if ! [[ $diff =~ ^[0-9]+$ ]] || ((diff * 50 > w * h)); then
        FACE_FAILURES+=("$5: ${diff:-?} of $((w * h)) pixels differ at $2,$3")
    fi
}

expect_pixel() { # FILE X Y "R G B" WHAT
    local got
    got=$(pixel "$1" "$2" "$3")
    [ "$got" = "$4" ] || FACE_FAILURES+=("$5: pixel $2,$3 is ($got), not ($4)")
}

# face_poll SECONDS CHECK: runs CHECK on fresh screenshots until it records
# no failure, for at most SECONDS; then fails with what it found last.
face_poll() {
    local seconds=$1 deadline
    shift
    deadline=$((SECONDS + seconds))
    SHOT=$WORK/shot.png
    while :; do
        FACE_FAILURES=()
        import -window root "$SHOT"
        "$@"
        if [ ${#FACE_FAILURES[@]} -eq 0 ]; then
            # kept to look at
            cp "$SHOT" "$NUBELO_FACE_OUT/last-shot.png" 2>/dev/null || true
            return 0
        fi
        if ((SECONDS >= deadline)); then
            cp "$SHOT" "$NUBELO_FACE_OUT/failed-shot.png" 2>/dev/null || true
            echo "the last screenshot: $NUBELO_FACE_OUT/failed-shot.png" >&2
            printf 'FAIL: %s\n' "${FACE_FAILURES[@]}" >&2
            fail "the popup's face is not as designed"
        fi
        sleep 0.3
    done
}
