# The 32-bit build beside the 64-bit one in one WoW64 Wine prefix.
#   registration  the 32-bit regsvr32 writes the class into the 32-bit view
#                 and the type library under win32; both bitnesses registered
#                 side by side, either one removed leaves the other working,
#                 and removing both leaves the machine's classes as they were
#   column        popups of a 32-bit host and of 64-bit hosts stand in one
#                 column and close one another to keep at most four
#   shared        hosts of both bitnesses share one listing, and once the
#                 lister is killed, the host left shares with a newcomer of
#                 the other bitness
#   script        the 32-bit cscript creates Nubelo.Display and shows a timed
#                 popup, which closes by itself; then the README's
#                 Nubelo.Notification example
#   rounding      both builds' rounding cases (the column's arithmetic) pass,
#                 and give the same figures bit for bit
#   messages      the 32-bit window_messages host: a host's window messages
#                 during a call (destroys in the load, sent closes, a quit)
source "$(dirname "$0")/../wine/column_lib.sh"
: "${NUBELO_DLL32:?run the WoW64 tests through ctest (it names the files of the 32-bit build)}"
WINE32=${NUBELO_WINE32:-/usr/lib/wine/wine}
[ -f "$WINEPREFIX/drive_c/windows/syswow64/regsvr32.exe" ] ||
    fail "$WINEPREFIX has no 32-bit system: it was made before the 32-bit Wine was installed"

# The loader and DLL of each bitness, by its number.
declare -A loader dll
loader[32]=$WINE32
loader[64]=$WINE
dll[32]=$(winpath "$NUBELO_DLL32")
dll[64]=$(winpath "$NUBELO_DLL")
classes='HKLM\Software\Classes'

register() { "${loader[$1]}" regsvr32 /s "${dll[$1]}" || fail "the $1-bit regsvr32 failed"; }
unregister() { "${loader[$1]}" regsvr32 /u /s "${dll[$1]}" || fail "the $1-bit regsvr32 /u failed"; }

# The 64-bit registration is what the other tests find; the 32-bit one goes
# again however this test ends.
restore() {
    "$WINE32" regsvr32 /u /s "${dll[32]}" >/dev/null 2>&1 || true
    "$WINE" regsvr32 /s "${dll[64]}" >/dev/null 2>&1 || true
    cleanup
}
trap restore EXIT

# value BITS KEY: the key's default value as a program of that bitness sees
# it (its own view, through the reg of its own bitness), or nothing when the
# key is absent. Wine's 64-bit reg with /reg:32 misses the shared ProgID.
value() {
    { "${loader[$1]}" reg query "$2" /ve 2>/dev/null || true; } | tr -d '\r' |
        sed -n 's/^ \{4\}.*REG_SZ \{4\}//p'
}

# check BITS KEY EXPECTED: the key holds EXPECTED, or is absent when EXPECTED is "-".
check() {
    local got
    got=$(value "$1" "$2")
    if [ "$3" = - ]; then
        [ -z "$got" ] && ! "${loader[$1]}" reg query "$2" >/dev/null 2>&1 ||
            fail "$2 is in the $1-bit view ('$got')"
        echo "ok - $1-bit view: $2 is absent"
    else
        [ "${got,,}" = "${3,,}" ] || fail "$2 in the $1-bit view is '$got', expected '$3'"
        echo "ok - $1-bit view: $2 = $3"
    fi
}

# creates BITS YES|NO: the cscript of that bitness can create Nubelo.Display or not.
creates() {
    printf '%s\r\n' 'Set d = CreateObject("Nubelo.Display")' 'WScript.Echo "CREATED"' >"$WORK/create.vbs"
    "${loader[$1]}" cscript //nologo "$(winpath "$WORK/create.vbs")" >"$WORK/create-$1" 2>&1 || true
    local made=NO
    tr -d '\r' <"$WORK/create-$1" | grep -qx CREATED && made=YES
    [ "$made" = "$2" ] || { show "create-$1"; fail "the $1-bit cscript created the object: $made, expected $2"; }
    echo "ok - the $1-bit cscript creates Nubelo.Display: $2"
}

# registered BITS...: the keys of exactly the bitnesses named. The classes
# and the interfaces live in each bitness's own view, the ProgIDs and the type
# libraries in one key that both share.
registered() {
    local bits path
    declare -A on=()
    for bits in "$@"; do on[$bits]=1; done
    for bits in 32 64; do
        path=- notification=-
        [ -n "${on[$bits]:-}" ] && path=${dll[$bits]} notification=${dll[$bits]}\\2
        check "$bits" "$classes\\CLSID\\$CLSID\\InprocServer32" "$path"
        check 64 "$classes\\TypeLib\\$LIBID\\1.0\\0\\win$bits" "$path"
        check "$bits" "$classes\\CLSID\\$NCLSID\\InprocServer32" "$path"
        check 64 "$classes\\TypeLib\\$NLIBID\\1.0\\0\\win$bits" "$notification"
    done
    # Wine's RegisterTypeLib writes the interface into both views, so only
    # the views of registered bitnesses are sure to have it.
    local shared=- iface=- nshared=- niface=- nevents=-
    [ $# -gt 0 ] && shared=$CLSID iface=_Display nshared=$NCLSID niface=INotification \
        nevents=NotificationEvents
    for bits in 32 64; do
        check "$bits" "$classes\\Nubelo.Display\\CLSID" "$shared"
        check "$bits" "$classes\\Nubelo.Notification\\CLSID" "$nshared"
        if [ -n "${on[$bits]:-}" ] || [ $# -eq 0 ]; then
            check "$bits" "$classes\\Interface\\$IID" "$iface"
            check "$bits" "$classes\\Interface\\$NIID" "$niface"
            check "$bits" "$classes\\Interface\\$NEVENTS" "$nevents"
        fi
    done
}

export_classes() {
    local bits
    for bits in 32 64; do
        "${loader[$bits]}" reg export "$classes" "$(winpath "$WORK/$1-$bits.reg")" /y >/dev/null 2>&1 ||
            fail "cannot export the machine's classes"
    done
}

case $1 in
registration)
    unregister 32
    unregister 64
    # Also the first run of each cscript, which writes keys of its own.
    creates 32 NO
    creates 64 NO
    export_classes before
    register 32
    registered 32
    register 64
    registered 32 64
    # Either one removed first: the other stays whole and creates its object.
    for pair in "32 64" "64 32"; do
        read -r gone stays <<<"$pair"
        unregister "$gone"
        registered "$stays"
        creates "$stays" YES
        creates "$gone" NO
        register "$gone"
    done
    unregister 32
    unregister 64
    registered
    export_classes after
    for bits in 32 64; do
        if ! cmp -s "$WORK/before-$bits.reg" "$WORK/after-$bits.reg"; then
            diff <(iconv -f UTF-16 -t UTF-8 "$WORK/before-$bits.reg") \
                <(iconv -f UTF-16 -t UTF-8 "$WORK/after-$bits.reg") | head -n 40 || true
            fail "the machine's classes in the $bits-bit view differ after the round trips"
        fi
    done
    echo "ok - the machine's classes in both views are as they were before"
    ;;
column)
    register 32
    host32=("$WINE32" "$NUBELO_COLUMN_HOST32")
    probe32=("$WINE32" "$NUBELO_COLUMN_PROBE32")
    start a "${host32[@]}" --count 2 --header A32 --time 0
    wait_column col-a 60 2
    start b "${column_host[@]}" --count 2 --header B64 --time 0 --height 1500
    run col-b "${probe32[@]}" wait-column 60 4
    echo "ok - the 32-bit probe sees the column of four settled"
    # The fifth, of a 64-bit host, asks the 32-bit host's oldest to close.
    start c "${column_host[@]}" --header C64 --time 0 --height 1800
    wait_line a 'CLOSED 1 .*' 60
    echo "ok - the 32-bit host's oldest popup was asked to close by a 64-bit one"
    wait_column col-c 60 4
    expect_same col-c "the four newest stand, oldest lowest, of both bitnesses" \
        "$(titles a | tail -n 1; titles b; titles c)" "$(column_titles col-c)"
    # Two more of the 32-bit host's bitness: the first closes the 32-bit
    # host's last popup, the second the oldest 64-bit one.
    start d "${host32[@]}" --count 2 --header D32 --time 0
    finish a 60
    wait_line b 'CLOSED 1 .*' 60
    echo "ok - the 32-bit newcomers closed the oldest popups, of either bitness"
    run col-d "${probe32[@]}" wait-column 60 4
    expect_same col-d "the four newest stand, as the 32-bit probe sees them" \
        "$(titles b | tail -n 1; titles c; titles d)" "$(column_titles col-d)"
    run close-all "${probe32[@]}" close-all
    for name in b c d; do finish "$name" 60; done
    expect a 'CLOSEDBY=OKCLICK' "the 32-bit host's popups, closed by 64-bit and 32-bit ones, report OKCLICK"
    expect c 'CLOSEDBY=OKCLICK' "a 64-bit host's popup closed by the 32-bit probe reports OKCLICK"
    ;;
shared)
    register 32
    host32=("$WINE32" "$NUBELO_COLUMN_HOST32")
    start a "${host32[@]}" --header A32 --time 0
    wait_column col-a 60 1
    start b "${column_host[@]}" --header B64 --time 0
    wait_column col-b 60 2
    run shared-ab "${probe[@]}" wait-shared 60 10
    echo "ok - a 32-bit and a 64-bit host share one listing"
    run kill "${probe[@]}" kill-lister 30
    expect kill "KILLED PID=.*" "the lister was killed"
    # A newcomer of the other bitness than the host left: they share again.
    left=$(survivors 10 a b)
    case $left in
    a) start c "${column_host[@]}" --header C64 --time 0 ;;
    b) start c "${host32[@]}" --header C32 --time 0 ;;
    *) fail "not exactly one of the two hosts is left: '$left'" ;;
    esac
    wait_column col-c 60 2
    run shared-c "${probe[@]}" wait-shared 60 10
    echo "ok - the host left and a newcomer of the other bitness share one listing"
    expect_same col-c "the host left and the newcomer stand" "$(titles "$left"; titles c)" "$(column_titles col-c)"
    close_all "$left" c
    ;;
script)
    register 32
    printf '%s\r\n' 'Set d = CreateObject("Nubelo.Display")' 'd.Header = "32-bit script"' \
        'd.Body = "A timed popup from the 32-bit cscript."' 'd.DisplayTimeSeconds = 1' \
        'd.ModalForm = True' 'd.Popup' 'WScript.Echo "CLOSEDBY=" & d.ClosedBy' \
        'WScript.Echo "SCRIPT-OK"' >"$WORK/timed.vbs"
    start script "$WINE32" cscript //nologo "$(winpath "$WORK/timed.vbs")"
    finish script 60
    expect script 'CLOSEDBY=AUTOCLOSE' "the 32-bit cscript's timed popup closed by itself"
    expect script 'SCRIPT-OK' "the script ran to its end"
    # The README's notification example, from the 32-bit script host: the
    # 32-bit DLL's second type library and its registration serve it.
    xdotool mousemove 0 0  # a resting pointer would pause the countdown
    start notification "$WINE32" cscript //nologo \
        "$(winpath "$(dirname "$0")/../../docs/examples/notification.vbs")"
    finish notification 60
    expect notification 'AUTOCLOSE' "the 32-bit cscript's Nubelo.Notification closes by itself"
    ;;
messages)
    register 32
    start messages "$WINE32" "$NUBELO_WINDOW_MESSAGES32"
    finish messages 240
    expect messages '0 failure\(s\)' "the 32-bit host's window messages: every scenario holds"
    ;;
rounding)
    # The column's arithmetic of both builds: each passes its own checks, and
    # the figures of every case are the same, bit for bit.
    for bits in 32 64; do
        program=$NUBELO_ROUNDING_CASES
        [ "$bits" = 32 ] && program=$NUBELO_ROUNDING_CASES32
        "${loader[$bits]}" "$program" 2>/dev/null | tr -d '\r' >"$WORK/rounding-$bits" || true
        grep -qx 'ROUNDING CASES PASSED' "$WORK/rounding-$bits" ||
            { show "rounding-$bits"; fail "the $bits-bit build's rounding cases fail"; }
        echo "ok - the $bits-bit build's rounding cases pass ($(grep -vc '^ok - ' "$WORK/rounding-$bits") figures)"
    done
    if ! cmp -s "$WORK/rounding-32" "$WORK/rounding-64"; then
        diff "$WORK/rounding-32" "$WORK/rounding-64" | head -n 20 || true
        fail "the 32-bit and 64-bit builds compute different figures"
    fi
    echo "ok - both bitnesses compute the same figures for every case"
    ;;
*)
    fail "unknown case $1"
    ;;
esac
