# Nubelo.dll's share of the C++ runtime: the runtime's copy-on-write string
# (its older string interface), the exception classes that carry one and the
# random-device support that comes with that string's code stay out of it,
# since the module throws through its own lean helpers.
set -euo pipefail
dll=$NUBELO_DLL

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

symbols=$("$NUBELO_OBJDUMP" -t "$dll")
grep -q 'DllGetClassObject' <<<"$symbols" || fail "the DLL under test has no symbol table to look in"
if found=$(grep -oE '_ZNSs[0-9A-Za-z_]+|_ZTISt(11logic_error|13runtime_error|12length_error|12out_of_range)|_ZNSt13random_device[0-9A-Za-z_]*' <<<"$symbols" |
    sort -u | head -5 | tr '\n' ' ') && [ -n "$found" ]; then
    fail "links the runtime's copy-on-write string or its string-carrying exceptions: $found"
fi
echo "ok - no copy-on-write string, string-carrying exception class or random device is linked in"
