# Nubelo.dll as a file: it needs no MinGW runtime DLL, exports exactly the
# four server entry points and DllInstall, and carries its two type libraries
# and a version resource that marks it self-registering; and the C runtime's
# formatted printing (with its floating-point conversions) and the demangler
# stay out of it, since nothing in it needs them.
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

symbols=$("$NUBELO_OBJDUMP" -t "$dll")
grep -q 'DllGetClassObject' <<<"$symbols" || fail "the DLL under test has no symbol table to look in"
if found=$(grep -oE '__(mingw_v?s?n?w?printf|mingw_w?pformat|gdtoa|cxa_demangle)\b' <<<"$symbols" | sort -u | tr '\n' ' ') &&
    [ -n "$found" ]; then
    fail "links the C runtime's formatted printing or the demangler: $found"
fi
echo "ok - no printf family, floating-point conversion or demangler is linked in"
