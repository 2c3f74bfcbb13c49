# The README's usage examples, as they stand there: each example file must
# appear in the README word for word, and each must run to "AUTOCLOSE" against
# the registered DLL (the command-line one needs no registration).
source "$(dirname "$0")/lib.sh"
examples=$NUBELO_TEST_DIR/../../docs/examples
readme=$NUBELO_TEST_DIR/../../README.md

for file in timed.vbs timed.js timed.cpp; do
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

for language in vbs js; do
    start "$language" "$WINE" cscript //nologo "$(winpath "$examples/timed.$language")"
    finish "$language" 60
    expect "$language" 'AUTOCLOSE' "the README's timed.$language reports AUTOCLOSE"
done

start cpp "$WINE" "$NUBELO_EXAMPLE_CPP"
finish cpp 60
expect cpp 'AUTOCLOSE' "the README's C++ example reports AUTOCLOSE"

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
