# The README's usage examples, as they stand there: each example file must
# appear in the README word for word, and each must run to "AUTOCLOSE" against
# the registered DLL (the command-line ones need no registration), Display's
# and Notification's alike.
source "$(dirname "$0")/lib.sh"
examples=$NUBELO_TEST_DIR/../../docs/examples
readme=$NUBELO_TEST_DIR/../../README.md

# No pointer rests on a notification: its countdown would pause.
xdotool mousemove 0 0

for file in timed.vbs timed.js timed.cpp notification.vbs notification.js notification_events.cpp; do
    if ! python3 - "$readme" "$examples/$file" <<'PY'
import sys
readme, example = (open(p, encoding="utf-8").read() for p in sys.argv[1:3])
sys.exit(0 if example in readme else 1)
PY
    then
        fail "README.md does not show docs/examples/$file as it stands"
    fi
    echo "ok - README.md shows docs/examples/$file"
done

for script in timed.vbs timed.js notification.vbs notification.js; do
    name=${script//./_}
    start "$name" "$WINE" cscript //nologo "$(winpath "$examples/$script")"
    finish "$name" 60
    expect "$name" 'AUTOCLOSE' "the README's $script reports AUTOCLOSE"
done

start cpp "$WINE" "$NUBELO_EXAMPLE_CPP"
finish cpp 60
expect cpp 'AUTOCLOSE' "the README's C++ example reports AUTOCLOSE"

start events "$WINE" "$NUBELO_EXAMPLE_EVENTS"
finish events 60
expect events 'Shown' "the README's C++ event sink hears Shown"
expect events 'Closed AUTOCLOSE' "and Closed(\"AUTOCLOSE\")"
expect events 'Result AUTOCLOSE' "and Wait returns AUTOCLOSE"

# The command line as the README gives it.
grep -qF 'nubelo-popup --header "Backup finished" --body "All files were copied." --seconds 5 --icon 3' "$readme" ||
    fail "README.md no longer shows the command line that this test runs"
set +e
"$WINE" "$NUBELO_POPUP" --header "Backup finished" --body "All files were copied." \
    --seconds 5 --icon 3 >"$WORK/cli" 2>&1
code=$?
set -e
expect cli 'AUTOCLOSE' "the README's command line prints AUTOCLOSE"
[ "$code" -eq 11 ] || fail "the README's command line exited $code, not 11"
echo "ok - the README's command line exits 11"

# The notification's command line as the README gives it.
grep -qF 'nubelo-popup --header "Disk almost full" --body "C: has 2 GB left." --icon 2 --seconds 3 --button "Clean up" --button "Later"' "$readme" ||
    fail "README.md no longer shows the notification's command line that this test runs"
set +e
"$WINE" "$NUBELO_POPUP" --header "Disk almost full" --body "C: has 2 GB left." --icon 2 \
    --seconds 3 --button "Clean up" --button "Later" >"$WORK/cli-buttons" 2>&1
code=$?
set -e
expect cli-buttons 'AUTOCLOSE' "the README's command line with buttons prints AUTOCLOSE when none is clicked"
[ "$code" -eq 11 ] || fail "the README's command line with buttons exited $code, not 11"
echo "ok - and exits 11"
