# Registration round trip: regsvr32 writes both classes, their ProgIDs and the
# two type libraries; unregistering removes all of it, and succeeds a second time,
# leaving the machine's classes as they were.
source "$(dirname "$0")/lib.sh"
dll=$(winpath "$NUBELO_DLL")

# reg_value KEY [NAME]: the value's data, or nothing when absent.
reg_value() {
    local args=(/ve)
    [ $# -gt 1 ] && args=(/v "$2")
    { "$WINE" reg query "$1" "${args[@]}" 2>/dev/null || true; } | tr -d '\r' |
        sed -n 's/^ \{4\}.*REG_SZ \{4\}//p'
}

check_value() {
    local got
    got=$(reg_value "$1" ${3:+"$3"})
    [ "${got,,}" = "${2,,}" ] || fail "$1 ${3:-(default)} is '$got', expected '$2'"
    echo "ok - $1 ${3:-(default)} = $2"
}

key_exists() { "$WINE" reg query "$1" >/dev/null 2>&1; }

export_classes() {
    "$WINE" reg export 'HKLM\Software\Classes' "$(winpath "$1")" /y >/dev/null 2>&1 ||
        fail "cannot export the machine's classes"
}

# A registration left by the fixture of an earlier run goes first.
"$WINE" regsvr32 /u /s "$dll" || fail "clearing an earlier registration failed"
export_classes "$WORK/before.reg"

"$WINE" regsvr32 /s "$dll" || fail "regsvr32 failed"
check_value "HKCR\\CLSID\\$CLSID\\InprocServer32" "$dll"
check_value "HKCR\\CLSID\\$CLSID\\InprocServer32" Apartment ThreadingModel
check_value "HKCR\\CLSID\\$CLSID\\ProgID" Nubelo.Display
check_value "HKCR\\CLSID\\$CLSID\\TypeLib" "$LIBID"
check_value "HKCR\\Nubelo.Display\\CLSID" "$CLSID"
check_value "HKCR\\TypeLib\\$LIBID\\1.0\\0\\win64" "$dll"
check_value "HKCR\\Interface\\$IID" _Display
check_value "HKCR\\Interface\\$IID\\ProxyStubClsid32" '{00020424-0000-0000-C000-000000000046}'
check_value "HKCR\\Interface\\$IID\\TypeLib" "$LIBID"
check_value "HKCR\\CLSID\\$NCLSID\\InprocServer32" "$dll"
check_value "HKCR\\CLSID\\$NCLSID\\InprocServer32" Apartment ThreadingModel
check_value "HKCR\\CLSID\\$NCLSID\\ProgID" Nubelo.Notification.1
check_value "HKCR\\CLSID\\$NCLSID\\VersionIndependentProgID" Nubelo.Notification
check_value "HKCR\\CLSID\\$NCLSID\\TypeLib" "$NLIBID"
check_value "HKCR\\Nubelo.Notification\\CLSID" "$NCLSID"
check_value "HKCR\\Nubelo.Notification\\CurVer" Nubelo.Notification.1
check_value "HKCR\\Nubelo.Notification.1\\CLSID" "$NCLSID"
check_value "HKCR\\TypeLib\\$NLIBID\\1.0\\0\\win64" "$dll\\2"
check_value "HKCR\\Interface\\$NIID" INotification
check_value "HKCR\\Interface\\$NIID\\TypeLib" "$NLIBID"
check_value "HKCR\\Interface\\$NEVENTS" NotificationEvents

"$WINE" regsvr32 /u /s "$dll" || fail "unregistering failed"
"$WINE" regsvr32 /u /s "$dll" || fail "unregistering a second time failed"
echo "ok - unregistering succeeds twice"
for key in "HKCR\\CLSID\\$CLSID" "HKCR\\Nubelo.Display" "HKCR\\TypeLib\\$LIBID" "HKCR\\Interface\\$IID" \
    "HKCR\\CLSID\\$NCLSID" "HKCR\\Nubelo.Notification" "HKCR\\Nubelo.Notification.1" \
    "HKCR\\TypeLib\\$NLIBID" "HKCR\\Interface\\$NIID" "HKCR\\Interface\\$NEVENTS"; do
    key_exists "$key" && fail "$key is left after unregistering"
    echo "ok - $key is gone"
done
export_classes "$WORK/after.reg"
cmp -s "$WORK/before.reg" "$WORK/after.reg" || fail "the machine's classes differ after the round trip"
echo "ok - the machine's classes are as they were before"
