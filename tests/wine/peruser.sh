# Per-user registration: regsvr32 /n /i:user writes under the user's classes
# exactly the keys the machine-wide registration writes under the machine's,
# and nothing machine-wide; those keys let cscript create Nubelo.Display;
# /u /n /i:user removes all of it, and succeeds a second time; a command line
# other than "user" is refused and writes nothing.
# Runs while nothing is registered machine-wide (after the machine-wide round
# trip, before the fixture registers the DLL).
source "$(dirname "$0")/lib.sh"
dll=$(winpath "$NUBELO_DLL")
machine='HKLM\Software\Classes'
user='HKCU\Software\Classes'
keys=("CLSID\\$CLSID" "Nubelo.Display" "TypeLib\\$LIBID" "Interface\\$IID"
    "CLSID\\$NCLSID" "Nubelo.Notification" "Nubelo.Notification.1" "TypeLib\\$NLIBID"
    "Interface\\$NIID" "Interface\\$NEVENTS")

key_exists() { "$WINE" reg query "$1" >/dev/null 2>&1; }

# export_root ROOT FILE: the whole key, as the registry editor's file.
export_root() {
    "$WINE" reg export "$1" "$(winpath "$2")" /y >/dev/null 2>&1 || fail "cannot export $1"
}

# subtrees ROOT: every key and value of the registration below ROOT, with
# ROOT itself left out of the key names; a key that is missing is named, so
# that the comparison shows it instead of the script ending without a word.
subtrees() {
    local key
    for key in "${keys[@]}"; do
        { "$WINE" reg query "$1\\$key" /s 2>/dev/null || echo "MISSING $key"; } | tr -d '\r' |
            sed -E 's/^HKEY_(LOCAL_MACHINE|CURRENT_USER)\\Software\\Classes\\//I'
    done
}

# same_file BEFORE AFTER WHAT: the two exports are the same; their
# differences are shown when they are not.
same_file() {
    if ! cmp -s "$1" "$2"; then
        diff -u <(iconv -f UTF-16 -t UTF-8 "$1") <(iconv -f UTF-16 -t UTF-8 "$2") | head -40 || true
        fail "$3"
    fi
    echo "ok - $3"
}

# A user's classes key exists on every Windows profile; a new Wine prefix
# makes it only on first use.
"$WINE" reg add "$user" /f >/dev/null 2>&1 || fail "cannot make $user"
# A run that was stopped half-way may have left its registration behind.
"$WINE" regsvr32 /s /u /n /i:user "$dll" || fail "clearing an earlier per-user registration failed"
for key in "${keys[@]}"; do
    key_exists "HKCR\\$key" && fail "HKCR\\$key is registered before the test"
    key_exists "$user\\$key" && fail "$user\\$key is registered before the test"
done
echo "ok - nothing is registered, machine-wide or for the user"
# cscript registers its own type library the first time it runs, so it runs
# before the classes are exported; it cannot create the class yet.
run unregistered "$WINE" cscript //nologo "$(winpath "$NUBELO_TEST_DIR/create.vbs")"
if grep -q CREATED "$WORK/unregistered"; then fail "cscript created the class before any registration"; fi
echo "ok - before the registration cscript cannot create Nubelo.Display"
export_root "$user" "$WORK/user-before.reg"
export_root "$machine" "$WORK/machine-before.reg"

# What the machine-wide registration writes, to compare against.
"$WINE" regsvr32 /s "$dll" || fail "machine-wide regsvr32 failed"
subtrees "$machine" >"$WORK/machine-keys"
"$WINE" regsvr32 /s /u "$dll" || fail "machine-wide unregistering failed"
grep -q 'InprocServer32' "$WORK/machine-keys" || fail "no machine-wide keys to compare with"

"$WINE" regsvr32 /s /n /i:user "$dll" || fail "regsvr32 /n /i:user failed"
echo "ok - regsvr32 /n /i:user succeeds"
subtrees "$user" >"$WORK/user-keys"
if ! diff -u "$WORK/machine-keys" "$WORK/user-keys"; then
    fail "the user's keys differ from the machine-wide registration's"
fi
echo "ok - the user's classes hold exactly the keys and values of the machine-wide registration"
platform=${NUBELO_TYPELIB_PLATFORM:-win64}
registered=$("$WINE" reg query "$user\\TypeLib\\$LIBID\\1.0\\0\\$platform" /ve 2>/dev/null | tr -d '\r' |
    sed -n 's/^ \{4\}.*REG_SZ \{4\}//p')
[ "${registered,,}" = "${dll,,}" ] ||
    fail "the type library under $platform is '$registered', expected '$dll'"
echo "ok - the type library is registered under $platform"
export_root "$machine" "$WORK/machine-registered.reg"
same_file "$WORK/machine-before.reg" "$WORK/machine-registered.reg" \
    "the per-user registration writes nothing machine-wide"

# Windows shows a user's classes merged over the machine's in HKCR; Wine 8
# shows only the machine's. Merging the user's keys in by hand shows that
# they are all COM needs to create the class by its ProgID.
for key in "${keys[@]}"; do
    "$WINE" reg copy "$user\\$key" "$machine\\$key" /s /f >/dev/null 2>&1 ||
        fail "cannot merge $user\\$key"
done
run script "$WINE" cscript //nologo "$(winpath "$NUBELO_TEST_DIR/create.vbs")"
for key in "${keys[@]}"; do "$WINE" reg delete "$machine\\$key" /f >/dev/null 2>&1; done
expect script 'CREATED CLOSEDBY=' "cscript creates Nubelo.Display from the user's registration"

"$WINE" regsvr32 /s /u /n /i:user "$dll" || fail "regsvr32 /u /n /i:user failed"
"$WINE" regsvr32 /s /u /n /i:user "$dll" || fail "regsvr32 /u /n /i:user failed a second time"
echo "ok - unregistering for the user succeeds twice"
export_root "$user" "$WORK/user-after.reg"
same_file "$WORK/user-before.reg" "$WORK/user-after.reg" "no key is left in the user's classes"
export_root "$machine" "$WORK/machine-after.reg"
same_file "$WORK/machine-before.reg" "$WORK/machine-after.reg" "no key is left in the machine's classes"

for line in /i:bogus /i:users /i; do
    if "$WINE" regsvr32 /s /n "$line" "$dll"; then fail "regsvr32 /n $line succeeded"; fi
done
export_root "$user" "$WORK/user-refused.reg"
same_file "$WORK/user-before.reg" "$WORK/user-refused.reg" \
    "command lines other than 'user' are refused and write nothing"
