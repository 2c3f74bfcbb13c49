# Registration-free use: in a new Wine prefix where nothing is registered, a
# folder holding Nubelo.dll, its assembly manifest and two hosts is all it
# takes. The C++ hosts, with the shipped host manifest beside them, create
# Nubelo.Display and Nubelo.Notification by their ProgIDs; nubelo-popup.exe,
# whose manifest is embedded, creates Nubelo.Notification by its CLSID. Without a manifest the class is not found, and nothing is
# written to the registry by any of it.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../../scripts/lib/wine_env.sh"
dist=$(dirname "$NUBELO_POPUP")
wineserver=$(nubelo_wineserver)

export WINEPREFIX=$WORK/prefix
stop_prefix() {
    "$wineserver" -k >/dev/null 2>&1 || true
    cleanup
}
trap stop_prefix EXIT
# The prefix's wineserver, started detached: one started by a program below
# would keep the test's output open after the test.
mkdir -p "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1
timeout 600 "$WINE" wineboot -i </dev/null >/dev/null 2>&1 || fail "cannot make a Wine prefix"

key_exists() { "$WINE" reg query "$1" >/dev/null 2>&1; }
nothing_registered() {
    local key
    for key in "HKCR\\CLSID\\$CLSID" "HKCR\\Nubelo.Display" "HKCR\\TypeLib\\$LIBID" \
        "HKCU\\Software\\Classes\\CLSID\\$CLSID" "HKCU\\Software\\Classes\\Nubelo.Display" \
        "HKCR\\CLSID\\$NCLSID" "HKCR\\Nubelo.Notification" "HKCR\\TypeLib\\$NLIBID"; do
        key_exists "$key" && fail "$key is in the registry $1"
    done
    echo "ok - nothing of Nubelo is in the registry $1"
}
nothing_registered "of the new prefix"
# No pointer may rest where the popups stand: a timed notification's
# countdown would pause under it.
xdotool mousemove 0 0

# A folder of its own, with a space in its name.
app="$WORK/Nubelo app"
mkdir -p "$app"
cp "$dist/Nubelo.dll" "$dist/Nubelo.Component.manifest" "$dist/NubeloNotification.tlb" \
    "$dist/nubelo-popup.exe" "$NUBELO_POPUP_HOST" "$NUBELO_NOTIFICATION_HOST" "$app/"
host=$(basename "$NUBELO_POPUP_HOST")
nhost=$(basename "$NUBELO_NOTIFICATION_HOST")

if "$WINE" "$app/$host" --time 1 >"$WORK/bare" 2>&1; then fail "the host without a manifest ran"; fi
expect bare 'CREATE-FAILED hr=0x800401F3' "without a manifest the ProgID is unknown"

cp "$dist/nubelo-host.exe.manifest" "$app/$host.manifest"
run host "$WINE" "$app/$host" --header "Registration-free" --body "By ProgID" --time 1
expect host 'POPUP hr=0x00000000' "the host with the manifest beside it shows a popup"
expect host 'CLOSEDBY=AUTOCLOSE' "its timed popup closes by itself"

cp "$dist/nubelo-host.exe.manifest" "$app/$nhost.manifest"
run nhost "$WINE" "$app/$nhost" --header "Registration-free" --body "Nubelo.Notification" --seconds 1
expect nhost 'EVENT Closed AUTOCLOSE' "Nubelo.Notification is created by its ProgID and raises its events"
expect nhost 'RESULT AUTOCLOSE' "and its timed notification closes by itself"

status=0
"$WINE" "$app/nubelo-popup.exe" --header "Registration-free" --body "By CLSID" --seconds 1 \
    >"$WORK/cli" 2>&1 || status=$?
expect cli 'AUTOCLOSE' "nubelo-popup.exe runs from its folder with its embedded manifest"
[ "$status" -eq 11 ] || fail "nubelo-popup.exe exited with $status, expected 11"
echo "ok - and exits with AUTOCLOSE's code"

nothing_registered "after the runs"
