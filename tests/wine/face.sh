# The popup's face as the screen shows it, read from screenshots of the X
# display: the frame, the margin, the panel, the texts, the icon, the close
# mark and the OK image, each where the layout puts it and drawn from the
# artwork at the screen's resolution.
#
#   untimed   Icon 3 untimed: the whole face, the OK image included
#   timed     Icon 3 timed: the same face without the OK image
#   dpi144    an untimed popup on a screen of 144 pixels per inch (its own
#             X display and Wine prefix): 516 pixels wide, artwork at 1.5 times
#             its size, and a panel of another system window colour
#   custom    Icon 6 with an icon file in the installation folder named by the
#             registry value, read in the 64-bit view and then in the 32-bit
#             view where a 32-bit installer writes it
#   custom-forms
#             Icon 6 with the installation path in the long (\\?\) and the
#             device (\\.\) form, and as a REG_DWORD, read as its decimal text
#   bad-icon  Icon 6 with icon files that are none, cut short or huge, and an
#             installation path without its trailing backslash: "Mail" stays
#   column    four popups with different icons, one untimed; the screenshot of
#             the column is kept in $NUBELO_FACE_OUT
#   huge      PopupHeight and PopupWidth 2147483647: a window of the work
#             area's size that slides in and closes 2 s later
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/face_lib.sh"
# The hosts wait for their popups to close longer than the checks below may
# take together on a loaded machine: a host that gave up would take its popup
# away in the middle of them.
host=("$WINE" "$NUBELO_POPUP_HOST" --timeout 240)
tool=("$WINE" "$NUBELO_WINDOW_TOOL")
WHITE="255 255 255"
FRAME_RGB="128 128 255"
BLUE="0 0 255"
mkdir -p "$NUBELO_FACE_OUT"

# The checks of one popup's face, recorded in FACE_FAILURES.
#   face_checks I ICON_REFERENCE TIMED|UNTIMED
face_checks() {
    local i=$1 icon=$2 kind=$3 f=$WORK/popup$1.png
    face_crop "$i" "$f"
    face_geometry "$i"
    local panel=$WINDOW_RGB midx=$((WIN_W * 3 / 4)) midy=$((WIN_H / 2))

    # The frame: two pixels on every side, over the panel's edge.
    local d
    for d in 0 1; do
        expect_pixel "$f" $((FRAME_L + d)) "$midy" "$FRAME_RGB" "frame, left side"
        expect_pixel "$f" $((FRAME_R - 1 - d)) "$midy" "$FRAME_RGB" "frame, right side"
        expect_pixel "$f" "$midx" $((FRAME_T + d)) "$FRAME_RGB" "frame, top side"
        expect_pixel "$f" "$midx" $((FRAME_B - 1 - d)) "$FRAME_RGB" "frame, bottom side"
    done
    # The margin outside the frame: the window's own white background.
    expect_pixel "$f" 0 "$midy" "$WHITE" "margin, left"
    expect_pixel "$f" "$midx" 0 "$WHITE" "margin, top"
    # The panel where nothing lies on it: under the icon, and right of the OK
    # image below the body.
    expect_pixel "$f" $((PANEL_L + $(px 100))) $((PANEL_T + $(px 1000))) "$panel" "panel below the icon"
    expect_pixel "$f" $((EXIT_L + EXIT_SIDE / 2)) $((PANEL_B - 2)) "$panel" "panel at the lower right"

    # The texts: a dark header, blue body text.
    local n
    n=$(count_near "$f" "$TEXT_L" "$HEADER_T" "$HEADER_W" "$HEADER_H" "0 0 0" 25%)
    ((n >= 15)) || FACE_FAILURES+=("header: $n dark pixels in its label")
    n=$(count_near "$f" "$TEXT_L" "$HEADER_T" "$HEADER_W" "$HEADER_H" "$BLUE" 25%)
    ((n == 0)) || FACE_FAILURES+=("header: $n blue pixels in its label")
    n=$(count_near "$f" "$TEXT_L" "$BODY_T" "$BODY_W" "$BODY_H" "$BLUE" 20%)
    ((n >= 15)) || FACE_FAILURES+=("body: $n blue pixels in its label")

    # The icon at its own size, at the left of the panel, and nothing else
    # in the icon column.
    local side w h l t
    side=$(identify -format '%w' "$icon")
    expect_same "$f" "$ICON_L" "$ICON_T" "$icon" "icon"
    # (inside the frame, which lies over the panel's edge)
    local x0=$((FRAME_L + 2)) y0=$((FRAME_T + 2))
    read -r w h l t < <(extent "$f" "$x0" "$y0" $((TEXT_L - x0)) $((PANEL_B - y0)) "$panel")
    l=$((l + x0)) t=$((t + y0))
    if ((w * 10 < side * 8 || l < ICON_L || t < ICON_T || l + w > ICON_L + side || t + h > ICON_T + side)); then
        FACE_FAILURES+=("icon: drawn ${w}x$h at $l,$t, not within ${side}x$side at $ICON_L,$ICON_T")
    fi
    ICON_EXTENT="${w}x$h"

    # The close mark at the top right.
    expect_same "$f" "$EXIT_L" "$EXIT_T" "$WORK/close_mark.png" "close mark"

    # The OK image on an untimed popup only: on top of the body label, cut at
    # the panel's lower edge.
    if [ "$kind" = UNTIMED ]; then
        expect_same "$f" "$OK_L" "$OK_T" "$WORK/ok_face.png" "OK image"
    else
        local below=$((BODY_T + BODY_H)) size
        size=$((OK_W * (PANEL_B - below)))
        n=$(count_near "$f" "$OK_L" "$below" "$OK_W" $((PANEL_B - below)) "$panel" 3%)
        ((n == size)) || FACE_FAILURES+=("no OK image: $((size - n)) pixels of its place are not the panel's")
    fi
}

# The artwork every face shows, at the screen's resolution, on the panel.
face_references() {
    face_geometry 0
    artwork close_mark "$EXIT_SIDE" "$WINDOW_RGB" "$WORK/close_mark.png"
    artwork ok_face "$OK_W" "$WINDOW_RGB" "$WORK/ok_face.png" "$OK_VISIBLE"
    artwork information "$(scaled 48)" "$WINDOW_RGB" "$WORK/information.png"
    artwork mail "$(scaled 48)" "$WINDOW_RGB" "$WORK/mail.png"
}

report_face() { # WHAT
    echo "ok - $1: frame RGB($(tr ' ' , <<<"$FRAME_RGB")), white margin, panel RGB($(tr ' ' , <<<"$WINDOW_RGB")), dark header, blue body"
}

# one_popup NAME KIND ICON_REFERENCE HOST-ARGS...: shows one popup, checks its
# face, closes it.
one_popup() {
    local name=$1 kind=$2 icon=$3
    shift 3
    start "$name" "${host[@]}" "$@"
    face_popups 1 "$name"
    [ -f "$WORK/close_mark.png" ] || face_references
    face_poll 30 face_checks 0 "$icon" "$kind"
    run close "${tool[@]}" close 60
    finish "$name" 60
    expect "$name" 'POPUP hr=0x00000000' "$name: Popup succeeds"
}

# An X display and a Wine prefix of its own, at 144 pixels per inch and with
# another window colour; both go when the test ends.
own_screen_144() {
    local prefix=$NUBELO_FACE_OUT/prefix-144
    # shellcheck source=../../scripts/lib/wine_env.sh
    source "$NUBELO_TEST_DIR/../../scripts/lib/wine_env.sh"
    # Another run's case in this build shares the prefix: its turn comes
    # within the test's own time limit or not at all.
    NUBELO_PREFIX_WAIT=120 nubelo_wine_setup "$prefix"
    trap 'nubelo_wine_teardown; cleanup' EXIT
    if ! "$WINE" reg query 'HKCU\Control Panel\Desktop' /v LogPixels 2>/dev/null | grep -q 0x90 ||
        ! "$WINE" reg query 'HKCU\Control Panel\Colors' /v Window 2>/dev/null | grep -q '250 240 200'; then
        "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null
        "$WINE" reg add 'HKCU\Control Panel\Colors' /v Window /t REG_SZ /d '250 240 200' /f >/dev/null
        # Both are read when the session starts: start it again.
        "$(nubelo_wineserver)" -k
        "$(nubelo_wineserver)" -w
        "$(nubelo_wineserver)" -p </dev/null >/dev/null 2>&1
        "$WINE" rundll32 user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1
    fi
    "$WINE" regsvr32 /s "$(winpath "$NUBELO_DLL")" || fail "regsvr32 failed in the 144 dpi prefix"
}

# The registry value and the folders of the custom icon.
TELVOR='HKLM\SOFTWARE\TELVOR'
forget_installation() {
    "$WINE" reg delete "$TELVOR" /f /reg:64 >/dev/null 2>&1 || true
    "$WINE" reg delete "$TELVOR" /f /reg:32 >/dev/null 2>&1 || true
}
set_installation() { # PATH VIEW
    forget_installation
    "$WINE" reg add "$TELVOR" /v InstallationPath /t REG_SZ /d "$1" /f "/reg:$2" >/dev/null ||
        fail "could not write the installation path"
}
# icon_folder DIR: DIR/Pivane/Lumar/Icon, made and empty.
icon_folder() {
    rm -rf "$1"
    mkdir -p "$1/Pivane/Lumar/Icon"
    echo "$1/Pivane/Lumar/Icon"
}
# Whether the registry keeps a 32-bit view apart from the 64-bit one.
separate_32bit_view() {
    local probe='HKLM\SOFTWARE\NubeloFaceProbe' separate=1
    "$WINE" reg add "$probe" /v p /d 1 /f /reg:32 >/dev/null 2>&1 || return 1
    "$WINE" reg query "$probe" /reg:64 >/dev/null 2>&1 && separate=0
    "$WINE" reg delete "$probe" /f /reg:32 >/dev/null 2>&1 || true
    "$WINE" reg delete "$probe" /f /reg:64 >/dev/null 2>&1 || true
    [ "$separate" -eq 1 ]
}

case $1 in
untimed)
    one_popup untimed UNTIMED "$WORK/information.png" --icon 3 --header "Information" \
        --body "An untimed popup: blue text and the OK image" --time 0
    report_face "untimed popup at $DPI dpi"
    echo "ok - untimed popup: the Information picture drawn $ICON_EXTENT within its 48 x 48 at the panel's left"
    echo "ok - untimed popup: the close mark at the top right, the OK image on top of the body, cut at the panel"
    ;;
timed)
    one_popup timed TIMED "$WORK/information.png" --icon 3 --header "Timed" \
        --body "A timed popup shows no OK image" --time 120
    report_face "timed popup at $DPI dpi"
    echo "ok - timed popup: the Information picture, the close mark, and no OK image"
    ;;
dpi144)
    own_screen_144
    one_popup dpi144 UNTIMED "$WORK/information.png" --icon 3 --header "At 144 pixels per inch" \
        --body "Everything half as large again, drawn at that size" --time 0
    [ "$DPI" = 144 ] || fail "the screen reports $DPI pixels per inch, not 144"
    [ "${POPUP_W[0]}x${POPUP_H[0]}" = 516x123 ] ||
        fail "the design popup is ${POPUP_W[0]}x${POPUP_H[0]} pixels at 144 dpi, not 516x123"
    echo "ok - 144 dpi: the design popup is 516 x 123 pixels"
    report_face "144 dpi"
    echo "ok - 144 dpi: the Information picture is its own 72 x 72 image (drawn $ICON_EXTENT), not a stretched 48"
    echo "ok - 144 dpi: the close mark at 24 x 24 and the OK image at 68 x 46, from their own images"
    ;;
custom)
    trap 'forget_installation; cleanup' EXIT
    # A picture no stock icon has: an opaque square in two colours.
    folder=$(icon_folder "$WORK/install")
    convert -size 48x48 xc:'rgb(230,40,150)' -fill 'rgb(20,160,90)' -draw 'rectangle 12,12,35,35' \
        "$folder/Custom.Ico"
    convert "$folder/Custom.Ico" -alpha off "$WORK/custom.png"
    set_installation "$(winpath "$WORK/install")\\" 64
    one_popup custom UNTIMED "$WORK/custom.png" --icon 6 --header "Custom icon" \
        --body "From the installation folder" --time 0
    echo "ok - custom icon: the one icon file of Pivane\\Lumar\\Icon\\ under the registry's InstallationPath is drawn"

    if separate_32bit_view; then
        folder=$(icon_folder "$WORK/install32")
        convert -size 48x48 xc:'rgb(40,90,230)' -fill 'rgb(250,200,30)' -draw 'circle 24,24 24,8' \
            "$folder/thirty-two.ico"
        convert "$folder/thirty-two.ico" -alpha off "$WORK/custom32.png"
        set_installation "$(winpath "$WORK/install32")\\" 32
        one_popup custom32 UNTIMED "$WORK/custom32.png" --icon 6 --header "Custom icon" \
            --body "Found in the 32-bit registry view" --time 0
        echo "ok - custom icon: a 64-bit DLL finds the installation path in the 32-bit registry view"
    else
        echo "ok - custom icon: the 32-bit registry view check skipped (this prefix has no separate 32-bit view) # SKIP"
    fi
    ;;
custom-forms)
    trap 'forget_installation; cleanup' EXIT
    custom_picture() { # FOLDER: an icon file there, and its picture as drawn
        convert -size 48x48 xc:'rgb(230,40,150)' -fill 'rgb(20,160,90)' -draw 'rectangle 12,12,35,35' \
            "$1/Custom.Ico"
        convert "$1/Custom.Ico" -alpha off "$WORK/custom.png"
    }
    custom_picture "$(icon_folder "$WORK/install")"
    for form in long device; do
        prefix='\\?\'
        [ "$form" = device ] && prefix='\\.\'
        set_installation "$prefix$(winpath "$WORK/install")\\" 64
        one_popup "custom_$form" UNTIMED "$WORK/custom.png" --icon 6 --header "Custom icon" \
            --body "From a $form path" --time 0
        echo "ok - custom icon: an InstallationPath in the $form form ($prefix) is followed"
    done
    # 42 reads "42": the folder 42Pivane\Lumar\Icon\ below the host's current one.
    mkdir -p "$WORK/current/42Pivane/Lumar/Icon"
    custom_picture "$WORK/current/42Pivane/Lumar/Icon"
    forget_installation
    "$WINE" reg add "$TELVOR" /v InstallationPath /t REG_DWORD /d 42 /f /reg:64 >/dev/null ||
        fail "could not write the installation path"
    cd "$WORK/current"
    one_popup custom_dword UNTIMED "$WORK/custom.png" --icon 6 --header "Custom icon" \
        --body "From a number" --time 0
    cd - >/dev/null
    echo "ok - custom icon: a REG_DWORD InstallationPath reads as its decimal text"
    ;;
bad-icon)
    trap 'forget_installation; cleanup' EXIT
    folder=$(icon_folder "$WORK/install")
    set_installation "$(winpath "$WORK/install")\\" 64
    good=$WORK/good.ico
    convert -size 48x48 xc:'rgb(230,40,150)' "$good"
    cases=("not-an-icon" "truncated" "huge" "no-trailing-backslash")
    for c in "${cases[@]}"; do
        rm -f "$folder"/*
        case $c in
        not-an-icon) echo "This is a text file, not an icon." >"$folder/note.ico" ;;
        truncated) head -c 300 "$good" >"$folder/cut.ico" ;;
        huge)
            cp "$good" "$folder/huge.ico"
            head -c $((8 * 1024 * 1024)) /dev/zero >>"$folder/huge.ico"
            ;;
        no-trailing-backslash)
            # A good icon where the path with its backslash would lead; without
            # it the folder's name runs into "Pivane".
            cp "$good" "$folder/good.ico"
            set_installation "$(winpath "$WORK/install")" 64
            ;;
        esac
        one_popup "bad_${c//-/_}" UNTIMED "$WORK/mail.png" --icon 6 --header "Bad icon: $c" \
            --body "The Mail picture stays" --time 0
        expect "bad_${c//-/_}" 'CLOSEDBY=OKCLICK' "$c: the popup closes as usual"
        echo "ok - $c: the Mail picture stays and nothing fails"
    done
    ;;
column)
    # Oldest lowest: each waits for the one before to settle.
    notices=(
        "1|120|Backup failed|The nightly backup could not reach the server."
        "7|120|Feed updated|Three new articles in Engineering News."
        "9|120|Ana|Lunch at noon?"
        "4|0|Restart now?|Updates are installed. Press OK to restart."
    )
    n=0
    for notice in "${notices[@]}"; do
        IFS='|' read -r icon time header body <<<"$notice"
        start "host$n" "${host[@]}" --icon "$icon" --time "$time" --header "$header" --body "$body"
        n=$((n + 1))
        run "shown$n" "${tool[@]}" wait-shown 60 "$n"
    done
    face_popups 4 host0 host1 host2 host3
    face_references
    artwork critical "$(scaled 48)" "$WINDOW_RGB" "$WORK/icon0.png"
    artwork rss_feeds "$(scaled 48)" "$WINDOW_RGB" "$WORK/icon1.png"
    artwork chat "$(scaled 16)" "$WINDOW_RGB" "$WORK/icon2.png"
    artwork question "$(scaled 48)" "$WINDOW_RGB" "$WORK/icon3.png"
    column_checks() {
        local i
        for i in 0 1 2 3; do
            face_checks "$i" "$WORK/icon$i.png" "$([ "$i" -eq 3 ] && echo UNTIMED || echo TIMED)"
        done
    }
    face_poll 30 column_checks
    echo "ok - column: Critical, RSSFeeds, Chat (16 x 16) and Question, each with its face; OK only on the untimed one"
    # The column's picture, cut to the popups.
    left=${POPUP_X[0]} top=${POPUP_Y[0]} right=0 bottom=0
    for i in 0 1 2 3; do
        left=$((POPUP_X[i] < left ? POPUP_X[i] : left))
        top=$((POPUP_Y[i] < top ? POPUP_Y[i] : top))
        right=$((POPUP_X[i] + POPUP_W[i] > right ? POPUP_X[i] + POPUP_W[i] : right))
        bottom=$((POPUP_Y[i] + POPUP_H[i] > bottom ? POPUP_Y[i] + POPUP_H[i] : bottom))
    done
    convert "$SHOT" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage -strip \
        "$NUBELO_FACE_OUT/column.png"
    echo "ok - column: its screenshot is $NUBELO_FACE_OUT/column.png"
    # Newest first: the tool closes the newest settled popup.
    for i in 3 2 1 0; do
        run "close$i" "${tool[@]}" close 60
        finish "host$i" 60
    done
    ;;
huge)
    began=$(date +%s%3N)
    start huge "${host[@]}" --header "Huge" --body "Asked for far more than the screen" --time 2 \
        --height 2147483647 --width 2147483647
    face_popups 1 huge
    # No window manager: the work area is the whole screen.
    read -r screen_w screen_h < <(xdotool getdisplaygeometry)
    [ "${POPUP_W[0]}x${POPUP_H[0]}" = "${screen_w}x$screen_h" ] ||
        fail "the popup is ${POPUP_W[0]}x${POPUP_H[0]} pixels, not the work area's ${screen_w}x$screen_h"
    [ "${POPUP_X[0]},${POPUP_Y[0]}" = 0,0 ] || fail "the popup stands at ${POPUP_X[0]},${POPUP_Y[0]}, not in its slot 0,0"
    echo "ok - huge: the window takes the work area, ${screen_w} x $screen_h pixels, in its slot"
    finish huge 60
    expect huge 'CLOSEDBY=AUTOCLOSE' "huge: it closes by itself"
    took=$(($(date +%s%3N) - began))
    echo "# from start to close: $took ms"
    # The slide of a screen's height takes about 4 s, the countdown 2 s.
    ((took < 30000)) || fail "it took $took ms to slide in and close, not about 6 s"
    echo "ok - huge: it slid in and closed within 30 s ($took ms)"
    ;;
*)
    fail "unknown case $1"
    ;;
esac
