# The journal of outcomes under Wine, one case a run:
#   writers     8 processes closing 100 notifications each at once leave 800
#               whole entries, each once
#   unwritable  a file where the folder should be, the journal held open
#               without sharing, its lock held by a process that never lets
#               go: the popup shows and closes with the right result
#   history     Nubelo.History from VBScript (Count, Item, For Each, Find),
#               over a journal with tags, junk and a torn entry; the README's
#               example as it stands
#   cli         nubelo-popup --history: its lines, its escapes, Seen, and its
#               exit codes
#   generations a full generation of 1,000 entries: the next popup's entry
#               starts a new one, and every entry stays readable
#   regfree     in a new prefix where nothing is registered, Nubelo.History
#               by its ProgID and (through nubelo-popup --history) its CLSID,
#               from the assembly manifest beside the programs
source "$(dirname "$0")/lib.sh"
popup=("$WINE" "$NUBELO_POPUP")
tool=("$WINE" "$NUBELO_JOURNAL_TOOL")
readme=$NUBELO_TEST_DIR/../../README.md
export LC_ALL=C.UTF-8

# The user's local application data folder of the prefix, and the journal's.
local_data="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local"
[ -d "$local_data" ] || fail "no local application data folder at $local_data"
journal="$local_data/Nubelo"
reset_journal() { rm -rf "$journal"; }
trap 'reset_journal; cleanup' EXIT
reset_journal
# No pointer rests on a popup: that is input, and it holds a countdown.
xdotool mousemove 0 0

# cli NAME ARGS...: nubelo-popup in the background; stdout to $WORK/NAME,
# stderr to $WORK/NAME.err, then EXIT=<its exit code> to $WORK/NAME.
cli() {
    local name=$1
    shift
    start "$name" bash -c '"$@" 2>"$0.err"; echo "EXIT=$?"' "$WORK/$name" "${popup[@]}" "$@"
}

# entry ORDINAL SHOWN CLOSED SEEN RESULT TAG HEADER BODY: one journal line,
# as another writer of the format makes it (SHOWN "" for never shown).
entry() {
    python3 - "$@" <<'PY'
import sys, zlib
ordinal, shown, closed, seen, result, tag, header, body = sys.argv[1:9]
def escaped(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")
payload = "\t".join([ordinal, shown, closed, seen, result, escaped(tag), escaped(header), escaped(body)]).encode()
sys.stdout.buffer.write(b"NBJ1 %08x " % zlib.crc32(payload) + payload + b"\n")
PY
}

# ISO 8601 of the local clock for milliseconds since 1970 UTC.
local_iso() { python3 -c 'import sys, datetime; print(datetime.datetime.fromtimestamp(int(sys.argv[1]) // 1000).strftime("%Y-%m-%dT%H:%M:%S"))' "$1"; }

case ${1:?which case} in
writers)
    for p in 1 2 3 4 5 6 7 8; do start "writer$p" "${tool[@]}" write "p$p" 100; done
    for p in 1 2 3 4 5 6 7 8; do
        finish "writer$p" 240
        expect "writer$p" "wrote p$p, 0 odd" "process $p closed its 100 notifications"
    done
    lines=$(cat "$journal"/journal*.log | wc -l)
    whole=$(cat "$journal"/journal*.log | grep -c '^NBJ1 [0-9a-f]\{8\} ' || true)
    [ "$lines" -eq 800 ] && [ "$whole" -eq 800 ] || fail "the journal has $lines lines, $whole of them entries, not 800"
    echo "ok - 800 entries, one a line, nothing else in the files"
    cli all --history 1000
    finish all 60
    expect all 'EXIT=0' "--history reads the journal"
    [ "$(grep -c . "$WORK/all")" -eq 801 ] || fail "--history 1000 gives $(($(grep -c . "$WORK/all") - 1)) entries, not 800"
    if ! cut -f5 "$WORK/all" | grep -v '^EXIT=' | sort | uniq -c | awk '$1 != 1 { bad = 1 } END { exit bad }'; then
        fail "an entry is there more than once"
    fi
    for p in 1 2 3 4 5 6 7 8; do
        n=$(cut -f5 "$WORK/all" | grep -cx "p$p-[0-9]*" || true)
        [ "$n" -eq 100 ] || fail "process $p has $n entries, not 100"
    done
    echo "ok - every one of the 800 entries reads back, each once, 100 from each process"
    ;;
unwritable)
    # let_go_then_only_before NAME WHAT: ends the holder NAME; the journal
    # then holds the entry "Before" alone.
    let_go_then_only_before() {
        eval "kill \$PID_$1; wait \$PID_$1 2>/dev/null || true"
        cli "after$1" --history
        finish "after$1" 60
        [ "$(cut -f5 "$WORK/after$1" | grep -v '^EXIT=' | tr '\n' ,)" = "Before," ] || { show "after$1"; fail "$2"; }
        echo "ok - $2"
    }
    # A file where the journal's folder should be.
    : >"$journal"
    cli file --header 'No folder' --body 'A file stands in its place' --seconds 1
    finish file 60
    expect file 'AUTOCLOSE' "with a file where the folder should be, the popup shows and closes by itself"
    expect file 'EXIT=11' "and exits with 11"
    [ -f "$journal" ] && [ ! -s "$journal" ] || fail "the file in the folder's place was changed"
    cli nofolder --history
    finish nofolder 60
    expect nofolder 'EXIT=0' "--history finds no journal there and exits with 0"
    [ "$(grep -vc '^EXIT=' "$WORK/nofolder")" -eq 0 ] || fail "--history printed something for no journal"
    echo "ok - and prints nothing"
    rm -f "$journal"

    # The journal held open without sharing by another process.
    cli before --header 'Before' --seconds 1
    finish before 60
    start holder "${tool[@]}" hold "$journal/journal.log" 120
    wait_line holder held 60
    cli held --header 'Held' --seconds 1
    finish held 60
    expect held 'AUTOCLOSE' "with the journal held open by another process, the popup closes by itself"
    expect held 'EXIT=11' "and exits with 11"
    cli unreadable --history
    finish unreadable 60
    expect unreadable 'EXIT=1' "--history exits with 1 while the journal cannot be read"
    [ "$(grep -c . "$WORK/unreadable.err")" -eq 1 ] || { cat "$WORK/unreadable.err"; fail "not one line on stderr"; }
    grep -q '^nubelo-popup: cannot read the journal' "$WORK/unreadable.err" || fail "the line does not say what failed"
    echo "ok - with one line on stderr that says so"
    let_go_then_only_before holder "once let go, the journal holds what it held, and no more"

    # Its lock held by a process that never lets go: the entry is dropped
    # after 2 s, the popup is not held.
    start locker "${tool[@]}" lock "$journal/journal.lock" 120
    wait_line locker held 60
    cli locked --header 'Locked' --seconds 1
    finish locked 60
    expect locked 'AUTOCLOSE' "with the journal's lock held for good, the popup closes by itself"
    expect locked 'EXIT=11' "and exits with 11"
    let_go_then_only_before locker "and its entry is dropped"
    ;;
history)
    mkdir -p "$journal"
    {
        entry 0 1790000000000 1790000003000 0 AUTOCLOSE nightly-backup 'Backup started' 'Nightly'
        printf 'a line another program wrote\n'
        entry 1 "" 1790000004000 0 CLOSED '' 'Never shown' 'Queued, then closed'
        entry 2 1790000005000 1790000009000 1 CLOSED 'Nightly-Backup' 'Backup finished' 'All files were copied.'
        entry 3 1790000010000 1790000011000 1 EXIT deploy 'Deploy done' 'v2' | head -c 40
    } >"$journal/journal.log"
    cat >"$WORK/history.vbs" <<'VBS'
Set h = CreateObject("Nubelo.History")
WScript.Echo "Count " & h.Count
For Each e In h
    WScript.Echo "Each " & e.Header & "|" & e.Tag & "|" & e.Result & "|" & e.Seen & "|" & TypeName(e.ShownAt) & "|" & TypeName(e.ClosedAt)
Next
WScript.Echo "Item1 " & h.Item(1).Header & "|" & h(3).Header
WScript.Echo "Closed " & Year(h(3).ClosedAt) & " " & (h(1).ClosedAt > h(3).ClosedAt) & " " & (h(1).ShownAt < h(1).ClosedAt)
WScript.Echo "Find " & h.Find("NIGHTLY-BACKUP").Header & "|" & (h.Find("nothing") Is Nothing) & "|" & (h.Find("") Is Nothing)
On Error Resume Next
x = h.Item(4).Header
WScript.Echo "Bad " & Hex(Err.Number) & " " & Err.Description
Err.Clear
x = h(0)
WScript.Echo "Zero " & Hex(Err.Number)
On Error GoTo 0
WScript.Echo "DONE"
VBS
    run vbs "$WINE" cscript //nologo "$(winpath "$WORK/history.vbs")"
    expect vbs 'DONE' "the script ran to its end"
    expect vbs 'Count 3' "Count is the whole entries: junk and a torn last entry are skipped"
    expect vbs 'Each Backup finished\|Nightly-Backup\|CLOSED\|True\|Date\|Date' "For Each gives the newest first, with its tag, result and Seen"
    expect vbs 'Each Never shown\|\|CLOSED\|False\|Empty\|Date' "one that never showed has an Empty ShownAt"
    expect vbs 'Each Backup started\|nightly-backup\|AUTOCLOSE\|False\|Date\|Date' "and the oldest last"
    [ "$(grep -c '^Each ' "$WORK/vbs")" -eq 3 ] || fail "For Each did not give three entries"
    expect vbs 'Item1 Backup finished\|Backup started' "Item counts from 1, the newest, and is the default member"
    expect vbs 'Closed 2026 True True' "ShownAt and ClosedAt are Dates in order"
    expect vbs 'Find Backup finished\|True\|True' "Find gives the latest with the tag, without regard to case, or Nothing"
    expect vbs 'Bad 8002000B Item takes an index from 1 \(the newest\) to Count \(3\)' "a bad index gives DISP_E_BADINDEX with a description"
    expect vbs 'Zero 8002000B' "and so does 0"

    # The README's example, as it stands there.
    example=$NUBELO_TEST_DIR/../../docs/examples/history.vbs
    python3 - "$readme" "$example" <<'PY' || fail "README.md does not show docs/examples/history.vbs as it stands"
import sys
readme, example = (open(p, encoding="utf-8").read() for p in sys.argv[1:3])
sys.exit(0 if example in readme else 1)
PY
    echo "ok - README.md shows docs/examples/history.vbs"
    run example "$WINE" cscript //nologo "$(winpath "$example")"
    expect example '3 outcomes' "the README's example counts the outcomes"
    expect example '.*  CLOSED  Never shown' "lists the ones the user did not see"
    if grep -q 'Backup finished$' "$WORK/example"; then fail "the example lists one that was seen"; fi
    expect example 'nightly-backup: CLOSED' "and finds the latest with a tag"
    ;;
cli)
    cli none --history
    finish none 60
    expect none 'EXIT=0' "--history with no journal exits with 0"
    [ "$(grep -vc '^EXIT=' "$WORK/none")" -eq 0 ] || fail "--history printed something with no journal"
    echo "ok - and prints nothing"

    mkdir -p "$journal"
    {
        entry 0 1790000000000 1790000003000 0 AUTOCLOSE 'build' $'Tab\there' 'body'
        entry 1 1790000005000 1790000009000 1 BUTTON2 $'t\\g' $'Two\nlines \\ back' 'body'
    } >"$journal/journal.log"
    cli lines --history
    finish lines 60
    expect lines 'EXIT=0' "--history exits with 0"
    printf '%s\t%s\t%s\t%s\t%s\n' "$(local_iso 1790000009000)" 't\\g' BUTTON2 yes 'Two\nlines \\ back' \
        "$(local_iso 1790000003000)" build AUTOCLOSE no 'Tab\there' >"$WORK/expected"
    grep -v '^EXIT=' "$WORK/lines" | tr -d '\r' | diff "$WORK/expected" - || fail "--history lines differ"
    echo "ok - newest first: closed at, tag, result, seen, header, tab-separated, with \\t \\n \\\\ escapes"
    cli one --history 1
    finish one 60
    [ "$(grep -vc '^EXIT=' "$WORK/one")" -eq 1 ] && grep -q "BUTTON2" "$WORK/one" || fail "--history 1 does not give the newest alone"
    echo "ok - --history 1 gives the newest alone"
    cli eq --history=2
    finish eq 60
    [ "$(grep -vc '^EXIT=' "$WORK/eq")" -eq 2 ] || fail "--history=2 does not give two"
    echo "ok - --history=2 gives two"
    for bad in abc -1 '1 2'; do
        # shellcheck disable=SC2086
        cli bad --history $bad
        finish bad 60
        expect bad 'EXIT=2' "--history $bad is a usage error"
    done

    # Real popups: Seen only when the user gave input while one stood.
    # Wine hears pointer moves only over its own windows: the pointer
    # crosses the popup.
    reset_journal
    cli quiet --header 'Quiet' --seconds 1 --tag 'Build 7'
    finish quiet 60
    cli moved --header 'Moved over' --seconds 3 --no-pause-on-hover
    # Once it has settled: a point on it, left of its close image.
    run point "$WINE" "$NUBELO_WINDOW_TOOL" exit-point 60
    read -r x y < <(tr -d '\r' <"$WORK/point")
    xdotool mousemove $((x - 120)) $((y + 20))
    xdotool mousemove $((x - 130)) $((y + 25))
    xdotool mousemove 0 0
    finish moved 60
    cli seen --history
    finish seen 60
    expect seen "[0-9T:-]{19}		AUTOCLOSE	yes	Moved over" "a popup the pointer crossed was seen"
    expect seen "[0-9T:-]{19}	Build 7	AUTOCLOSE	no	Quiet" "one that stood while nobody moved was not, and its line has its tag"
    cli help --help
    finish help 60
    expect help '  --history \[N\] .*' "--help lists --history"
    ;;
generations)
    mkdir -p "$journal"
    python3 - "$journal/journal.log" <<'PY'
import sys, zlib
with open(sys.argv[1], "wb") as out:
    for i in range(999):
        payload = f"{i}\t1790000000000\t{1790000000000 + i}\t0\tAUTOCLOSE\t\tSeeded {i}\t".encode()
        out.write(b"NBJ1 %08x " % zlib.crc32(payload) + payload + b"\n")
PY
    for n in 1 2; do
        cli "popup$n" --header "Popup $n" --seconds 1
        finish "popup$n" 60
        expect "popup$n" 'EXIT=11' "popup $n closes by itself"
    done
    [ "$(wc -l <"$journal/journal.old.log")" -eq 1000 ] || fail "the older generation does not hold the full 1,000"
    [ "$(wc -l <"$journal/journal.log")" -eq 1 ] || fail "the new generation does not hold the one entry after them"
    tail -n 1 "$journal/journal.old.log" | grep -q $'\tPopup 1\t$' || fail "the 1,000th entry is not the first popup's"
    grep -q $'\tPopup 2\t$' "$journal/journal.log" || fail "the new generation does not start with the second popup's"
    echo "ok - the 1,001st entry starts a new generation; the full one becomes the older"
    cli all --history 5000
    finish all 60
    [ "$(grep -vc '^EXIT=' "$WORK/all")" -eq 1001 ] || fail "--history does not read all 1,001 entries"
    head -n 2 "$WORK/all" | cut -f5 | tr '\n' , | grep -qx 'Popup 2,Popup 1,' || fail "the newest are not first"
    echo "ok - both generations read back, newest first"
    ;;
regfree)
    source "$(dirname "$0")/../../scripts/lib/wine_env.sh"
    wineserver=$(nubelo_wineserver)
    export WINEPREFIX=$WORK/prefix
    trap '"$wineserver" -k >/dev/null 2>&1 || true; cleanup' EXIT
    mkdir -p "$WINEPREFIX"
    "$wineserver" -p </dev/null >/dev/null 2>&1
    timeout 600 "$WINE" wineboot -i </dev/null >/dev/null 2>&1 || fail "cannot make a Wine prefix"
    "$WINE" reg query "HKCR\\CLSID\\$NUBELO_HISTORY_CLSID" >/dev/null 2>&1 && fail "History is registered in the new prefix"
    dist=$(dirname "$NUBELO_POPUP")
    app="$WORK/app"
    mkdir -p "$app"
    cp "$dist/Nubelo.dll" "$dist/Nubelo.Component.manifest" "$dist/NubeloNotification.tlb" \
        "$dist/nubelo-popup.exe" "$NUBELO_JOURNAL_TOOL" "$app/"
    counter=$(basename "$NUBELO_JOURNAL_TOOL")
    if "$WINE" "$app/$counter" count >"$WORK/bare" 2>&1; then fail "Nubelo.History was made without a manifest"; fi
    expect bare 'CREATE-FAILED hr=0x800401F3' "without a manifest the ProgID Nubelo.History is unknown"
    cp "$dist/nubelo-host.exe.manifest" "$app/$counter.manifest"
    run count "$WINE" "$app/$counter" count
    expect count 'count 0' "with the manifest, Nubelo.History is made by its ProgID: no journal, no entries"
    "$WINE" "$app/nubelo-popup.exe" --header 'Registration-free' --seconds 1 >"$WORK/popup" 2>&1 || true
    expect popup 'AUTOCLOSE' "nubelo-popup shows its popup registration-free"
    status=0
    "$WINE" "$app/nubelo-popup.exe" --history >"$WORK/history" 2>&1 || status=$?
    [ "$status" -eq 0 ] || { show history; fail "--history exited with $status"; }
    expect history '[0-9T:-]{19}		AUTOCLOSE	no	Registration-free' "nubelo-popup --history makes it by its CLSID and reads the entry"
    run again "$WINE" "$app/$counter" count
    expect again 'count 1' "and by its ProgID it holds that entry"
    ;;
*)
    fail "unknown case $1"
    ;;
esac
