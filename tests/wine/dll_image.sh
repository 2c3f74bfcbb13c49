# Nubelo.dll as a file: it needs no MinGW runtime DLL, exports exactly the
# four server entry points and DllInstall, and carries its two type libraries
# and a version resource that marks it self-registering.
set -euo pipefail
dll=$NUBELO_DLL

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

headers=$("$NUBELO_OBJDUMP" -p "$dll")
imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers")
if grep -qiE '^lib|pthread|gcc|stdc' <<<"$imports"; then
    fail "imports a MinGW runtime DLL: $(tr '\n' ' ' <<<"$imports")"
fi
echo "ok - imports only system DLLs: $(tr '\n' ' ' <<<"$imports")"

exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" |
    sed -n 's/^\s*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
[ "$exports" = "DllCanUnloadNow DllGetClassObject DllInstall DllRegisterServer DllUnregisterServer " ] ||
    fail "exports are '$exports'"
echo "ok - exports exactly the four server entry points and DllInstall, undecorated"

resources=$("$NUBELO_WINDRES" -i "$dll" -J coff -O rc)
grep -qx '1 "TYPELIB"' <<<"$resources" || fail "no resource 1 TYPELIB"
echo "ok - the type library is resource 1 TYPELIB"
grep -qx '2 "TYPELIB"' <<<"$resources" || fail "no resource 2 TYPELIB"
echo "ok - the notification's type library is resource 2 TYPELIB"
grep -q 'VALUE "OLESelfRegister"' <<<"$resources" || fail "no OLESelfRegister in the version resource"
echo "ok - the version resource carries OLESelfRegister"
