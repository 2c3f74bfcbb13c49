# Registers Nubelo.dll in the test prefix for the tests that create it.
source "$(dirname "$0")/lib.sh"
"$WINE" regsvr32 /s "$(winpath "$NUBELO_DLL")" || fail "regsvr32 failed"
echo "ok - registered"
