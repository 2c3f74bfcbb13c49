# A script run by Wine's cscript sets every property and shows two modal
# popups: the first is closed by a real click on its close image ("EXIT"),
# the second is timed and closes by itself ("AUTOCLOSE").
source "$(dirname "$0")/lib.sh"
script=$1

start script "$WINE" cscript //nologo "$(winpath "$NUBELO_TEST_DIR/$script")"
if ! "$WINE" "$NUBELO_WINDOW_TOOL" exit-point 60 >"$WORK/point" 2>&1; then
    show script
    fail "$script: no popup settled on the screen"
fi
read -r x y < <(tr -d '\r' <"$WORK/point")
# A click from the X server, as a user's would arrive. (mousemove --sync
# hangs when the pointer is already there.)
xdotool mousemove "$x" "$y"
xdotool click 1
# Parked out of the column: a notification shown under the pointer later
# would hold its countdown while the pointer rests on it.
xdotool mousemove 0 0
finish script 120

expect script 'CLOSEDBY=EXIT' "$script: the modal popup closed by its close image reports EXIT"
expect script 'CLOSEDBY=AUTOCLOSE' "$script: the timed popup reports AUTOCLOSE"
expect script 'SCRIPT-OK' "$script: the script ran to its end"
