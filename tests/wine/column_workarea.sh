# A task bar at the top or at the left: the work area no longer starts at 0, 0.
# Every popup computes its slot from the work area's width and height alone,
# so the column stands left of and above the work area's bottom-right corner
# by the work area's left and top edges.
#   top   a 40-pixel task bar at the top
#   left  a 60-pixel task bar at the left
#
# Wine reads the work area from the root window's _NET_WORKAREA when its
# wineserver starts, so this test runs on an X display and a Wine prefix of
# its own, and the test display and prefix stay as they are.
source "$(dirname "$0")/column_lib.sh"
source "$NUBELO_SOURCE_DIR/scripts/lib/wine_env.sh"

case $1 in
top) area='0, 40, 1280, 984' left=0 top=40 ;;
left) area='60, 0, 1220, 1024' left=60 top=0 ;;
*) fail "unknown case $1" ;;
esac

own_wine_stop() {
    "$(nubelo_wineserver)" -k >/dev/null 2>&1 || true
    cleanup
}
trap own_wine_stop EXIT

nubelo_start_xvfb  # 1280 x 1024; exports DISPLAY
BACKGROUND+=("$NUBELO_XVFB_PID")
# The X server forgets its root properties when its last client leaves; a
# client that stays keeps the work area set across the wineserver's start.
# It prints the root's properties on connecting, and each one that changes.
start holder xprop -root -spy
wait_line holder '.+' 60
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "$area"
wait_line holder "_NET_WORKAREA\(CARDINAL\) = $area" 60
export WINEPREFIX="$WINEPREFIX-workarea"
# Made on first use, and again when incomplete or of the wrong kind.
nubelo_wine_prefix >/dev/null
# Detached, as the test set-up starts them: nothing may hold our output open.
"$(nubelo_wineserver)" -p </dev/null >/dev/null 2>&1
"$WINE" wineboot </dev/null >/dev/null 2>&1
"$WINE" regsvr32 /s "$(winpath "$NUBELO_DLL")" </dev/null >/dev/null 2>&1 || fail "regsvr32 failed"

start a "${column_host[@]}" --count 2 --header A --time 0
wait_column col-a 60 2
start b "${column_host[@]}" --header B --time 0 --height 1500
wait_column col 60 3
expect col "WORKAREA=$left,$top,1280,1024" "the work area starts at $left, $top"
read -r w h < <(work_size col)
x=$((w - 344))
expect col "POPUP 0 RECT=$x,$((h - 82)),$w,$h .*" \
    "the oldest popup's bottom right corner is at the work area's width and height, $w, $h"
expect col "POPUP 1 RECT=$x,$((h - 164)),$w,$((h - 82)) .*" "the second sits on the oldest"
expect col "POPUP 2 RECT=$x,$((h - 264)),$w,$((h - 164)) .*" "the newest, 100 pixels high, sits on top"
echo "ok - the column stands $left pixels left of and $top pixels above the work area's corner"
close_all a b
