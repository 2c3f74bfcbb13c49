# Tagged notifications across processes, with the real DLL:
#   replace    one process's tagged notification takes another's place: its
#              title (its age), its slot, no slide-in; the other hears
#              Closed(REPLACED) and nubelo-popup exits 15
#   commands   --detach returns at once (also inside $(...)), --update changes
#              the popup in place (screen readers hear of it), --close and
#              --result with their exit codes, --result from the journal
#   readme     the README's batch files as they stand: one shows a tagged
#              progress notification with --detach, updates it four times and
#              closes it; the other waits for its outcome with --result
#   bitness    the 32-bit nubelo-popup updates and replaces the 64-bit one's
#              popup (WoW64)
#   bad        a tag too long or with a control character (exit 2), --update
#              and --close of an unknown tag (exit 3), of a program that does not
#              answer (exit 5), two processes showing
#              one tag at once leave exactly one standing
source "$(dirname "$0")/lib.sh"
case=${1:?replace, commands, readme, bitness or bad}
popup=("$WINE" "$NUBELO_POPUP")
host=("$WINE" "$NUBELO_NOTIFICATION_HOST")
tool=("$WINE" "$NUBELO_WINDOW_TOOL")
access=("$WINE" "${NUBELO_ACCESS_TOOL:?}")
# No pointer may rest where the popups stand.
xdotool mousemove 0 0

# bg NAME ARGS...: nubelo-popup in the background; its output, then
# EXIT=<its exit code>, go to $WORK/NAME.
bg() {
    local name=$1
    shift
    start "$name" bash -c '"$@"; echo "EXIT=$?"' - "${popup[@]}" "$@"
}
# cli NAME ARGS...: nubelo-popup to its end; its exit code goes to NAME.code.
cli() {
    local name=$1
    shift
    "${popup[@]}" "$@" >"$WORK/$name" 2>&1 && echo 0 >"$WORK/$name.code" || echo $? >"$WORK/$name.code"
}
expect_code() {
    local got
    got=$(cat "$WORK/$1.code")
    [ "$got" = "$2" ] || { show "$1"; fail "$3 (exit $got, not $2)"; }
    echo "ok - $3"
}
# field NAME KEY N: word N of the line "KEY ..." of NAME's output.
field() { tr -d '\r' <"$WORK/$1" | awk -v key="$2" -v n="$3" '$1 == key { print $n; exit }'; }

case $case in
replace)
    start first "${host[@]}" --tag "Nightly build" --header "Build" --body "Step 1" --seconds 60 --timeout 90
    wait_line first 'EVENT Shown' 30
    wait_line first 'TITLE .*' 30
    # A popup of a third process above it.
    bg above --header "Above" --body "Another program's" --seconds 60
    run shown "${tool[@]}" wait-shown 30 2
    start second "${host[@]}" --tag "NIGHTLY BUILD" --header "Build" --body "Step 2" --seconds 3 --timeout 90
    wait_line second 'EVENT Shown' 30
    finish first 30
    expect first 'EVENT Closed REPLACED' "the replaced one's host hears Closed(\"REPLACED\")"
    expect first 'RESULT REPLACED' "and its Result is REPLACED"
    [ "$(tr -d '\r' <"$WORK/first" | grep -c '^EVENT Closed')" = 1 ] || fail "Closed comes once"
    first_title=$(tr -d '\r' <"$WORK/first" | sed -n 's/^TITLE //p' | head -n 1)
    wait_line second 'TITLE .*' 30
    second_title=$(tr -d '\r' <"$WORK/second" | sed -n 's/^TITLE //p' | head -n 1)
    [[ $first_title =~ ^$TAG_PATTERN$ ]] || fail "the first popup carries an identity tag ($first_title)"
    [ "$second_title" = "$first_title" ] || fail "the new popup takes the old one's identity tag ($second_title)"
    echo "ok - the new popup carries the replaced one's title, and so its age"
    bottom_first=$(($(field first WINDOW 3) + $(field first WINDOW 5)))
    bottom_shown=$(($(field second SHOWN-AT 3) + $(field second SHOWN-AT 5)))
    bottom_settled=$(($(field second WINDOW 3) + $(field second WINDOW 5)))
    [ "$bottom_shown" = "$bottom_first" ] ||
        fail "it first shows in the old slot, bottom $bottom_shown, not $bottom_first: no slide-in"
    [ "$bottom_settled" = "$bottom_first" ] || fail "and stays there (bottom $bottom_settled)"
    echo "ok - it shows in the replaced one's slot at once, without a slide-in"
    finish second 30
    expect second 'EVENT Closed AUTOCLOSE' "the new one lives out its own time"
    run closeall "$WINE" "${NUBELO_COLUMN_PROBE:?}" close-all
    finish above 30

    # nubelo-popup's own exit code for a replaced popup.
    bg old --tag job --header "Old" --seconds 60
    run shown-old "${tool[@]}" wait-shown 30 1
    bg new --tag JOB --header "New" --seconds 1
    finish old 30
    expect old 'REPLACED' "nubelo-popup prints REPLACED for its replaced popup"
    expect old 'EXIT=15' "and exits with 15"
    finish new 30
    expect new 'EXIT=11' "the one that took its place exits with its own result"
    ;;
commands)
    # Inside $(...) it returns while the popup, untimed, still stands: the
    # copy that shows it holds none of the caller's handles.
    out=$(timeout 60 "${popup[@]}" --detach --tag backup --header 'Backup "nightly" C:\dir\' --body "Step 1 of 3" \
        --progress 0 2>/dev/null) || fail "--detach inside \$(...) returned $?"
    [ -z "$out" ] || fail "--detach prints nothing ($out)"
    echo "ok - --detach returns with 0 inside \$(...) while the popup stands"
    run shown "${tool[@]}" wait-shown 30 1
    run read-first "${access[@]}" read 30
    expect read-first 'NAME=Backup "nightly" C:\\dir\\' "the copy shows the options as given, quotes and backslashes too"
    bg result --result BACKUP --timeout 120
    start change "${access[@]}" change 60
    wait_line change READY 30
    cli update --update Backup --header "Backup, nearly done" --body "Step 3 of 3" --progress 90
    expect_code update 0 "--update of a standing popup exits 0"
    finish change 60
    expect change 'NAME-CHANGE=1' "screen readers hear the header change of another process's update"
    expect change 'DESCRIPTION-CHANGE=1' "and the body's"
    run read "${access[@]}" read 30
    expect read 'NAME=Backup, nearly done' "the popup shows the new header"
    expect read 'DESCRIPTION=Step 3 of 3' "and the new body"
    cli update-icon --update backup --icon 3 --icon-file 'C:\no\such.ico'
    expect_code update-icon 0 "--update with --icon and an --icon-file that does not load exits 0"
    cli close --close BACKUP
    expect_code close 0 "--close exits 0"
    run gone "${tool[@]}" wait-gone 0
    echo "ok - and the window is gone when it returns"
    finish result 60
    expect result 'CLOSED' "--result prints CLOSED"
    expect result 'EXIT=16' "and exits with 16"
    # None has the tag now: the journal's outcome for it comes at once.
    cli journal --result Backup --timeout 0
    expect_code journal 16 "--result of a tag whose popup has closed gives the journal's outcome at once"
    expect journal 'CLOSED' "and prints it"
    cli again-update --update backup --body x
    expect_code again-update 3 "--update of a tag that no popup has exits 3"
    cli again-close --close backup
    expect_code again-close 3 "--close of a tag that no popup has exits 3"

    # --result follows the tag: the popup it waits for is replaced, and the
    # one that took its place closes by itself.
    bg first --tag step --header "First" --seconds 60
    run shown-first "${tool[@]}" wait-shown 30 1
    bg waiter --result Step --timeout 120
    bg second --tag STEP --header "Second" --seconds 2
    finish waiter 60
    expect waiter 'AUTOCLOSE' "--result gives the outcome of the newest popup with the tag"
    expect waiter 'EXIT=11' "and exits with its code"
    finish first 30
    finish second 30
    bg none --result "never shown" --timeout 1
    finish none 30
    expect none 'EXIT=4' "--result exits 4 when its --timeout runs out first"
    ;;
readme)
    examples=$NUBELO_TEST_DIR/../../docs/examples
    for file in backup_progress.cmd wait_for_backup.cmd; do
        python3 - "$NUBELO_TEST_DIR/../../README.md" "$examples/$file" <<'PY' ||
import sys
readme, example = (open(p, encoding="utf-8").read() for p in sys.argv[1:3])
sys.exit(0 if example in readme else 1)
PY
            fail "README.md does not show docs/examples/$file as it stands"
        echo "ok - README.md shows docs/examples/$file"
    done
    # nubelo-popup from the folder it ships in, as the batch files call it.
    cd "$(dirname "$NUBELO_POPUP")"
    start waiter "$WINE" cmd /c "$(winpath "$examples/wait_for_backup.cmd")"
    run watching "${tool[@]}" wait-watcher 60
    # The detached copy keeps cmd's stderr under Wine: it goes nowhere.
    start batch bash -c '"$@" 2>/dev/null; echo "EXIT=$?"' - "$WINE" cmd /c "$(winpath "$examples/backup_progress.cmd")"
    finish batch 120
    expect batch 'EXIT=0' "the README's batch file runs to its end: each update and the close found the notification"
    finish waiter 60
    expect waiter 'CLOSED' "the README's waiting batch file prints CLOSED"
    expect waiter 'The backup has finished\.' "and takes exit code 16 for it"
    ;;
bitness)
    popup32=("$WINE" "${NUBELO_POPUP32:?the nubelo-popup of the 32-bit build}")
    bg wide --tag Mixed --header "64-bit" --body "Shown by the 64-bit program" --seconds 60
    run shown "${tool[@]}" wait-shown 30 1
    "${popup32[@]}" --update mixed --body "Updated by the 32-bit program" >"$WORK/update32" 2>&1 ||
        { show update32; fail "the 32-bit --update of the 64-bit popup exits 0"; }
    run read "${access[@]}" read 30
    expect read 'DESCRIPTION=Updated by the 32-bit program' "the 32-bit program updates the 64-bit one's popup"
    start narrow bash -c '"$@"; echo "EXIT=$?"' - "${popup32[@]}" --tag MIXED --header "32-bit" --seconds 1
    finish wide 30
    expect wide 'EXIT=15' "and replaces it"
    finish narrow 30
    expect narrow 'EXIT=11' "and its own popup lives out its time"
    ;;
bad)
    run errors "$WINE" cscript //nologo "$(winpath "$NUBELO_TEST_DIR/tag_errors.vbs")"
    expect errors 'DONE' "the Tag script ran to its end"
    expect errors 'TAG=Backup' "a tag reads back as set"
    expect errors 'LONG=80070057 A tag has at most 64 characters\.' "a tag of 65 characters gives E_INVALIDARG and says why"
    expect errors 'KEPT=Backup' "and the tag stays as it was"
    expect errors 'CONTROL=80070057 A tag cannot hold control characters.*' "one with a tab too"
    expect errors 'SIXTY-FOUR=0 64' "64 characters are a tag"
    expect errors 'EMPTY=\[\]' "and an empty one means untagged"
    cli long --tag "$(printf 'x%.0s' {1..65})" --body "too long"
    expect_code long 2 "a tag of 65 characters is a usage error"
    cli control --tag "$(printf 'a\tb')" --body "tab"
    expect_code control 2 "a tag with a control character is a usage error"
    cli update-long --update "$(printf 'x%.0s' {1..65})" --body x
    expect_code update-long 2 "so is such a tag given to --update"
    cli nothing --update some-tag
    expect_code nothing 2 "--update without a change is a usage error"
    cli mixed --close some-tag --header x
    expect_code mixed 2 "--close with a popup option is a usage error"
    cli unknown-update --update some-tag --body x
    expect_code unknown-update 3 "--update of a tag no popup has exits 3"
    cli unknown-close --close some-tag
    expect_code unknown-close 3 "--close of a tag no popup has exits 3"

    # A program that has stopped answering: the bounded send gives up.
    start stuck "${host[@]}" --tag frozen --header "Frozen" --seconds 60 --timeout 90
    wait_line stuck 'EVENT Shown' 30
    kill -STOP "$PID_stuck"
    cli frozen-update --update frozen --body "Never"
    kill -CONT "$PID_stuck"
    expect_code frozen-update 5 "--update of a popup whose program does not answer exits 5"
    cli frozen-close --close frozen
    expect_code frozen-close 0 "once it answers again, --close exits 0"
    finish stuck 30
    expect stuck 'EVENT Closed CLOSED' "and its host hears Closed(\"CLOSED\")"

    # Four processes show one tag at the same moment: one stands, the
    # others end REPLACED.
    for i in 1 2 3 4; do
        bg "same$i" --tag race --header "Race $i" --seconds 4
    done
    for i in 1 2 3 4; do finish "same$i" 60; done
    replaced=0 closed=0
    for i in 1 2 3 4; do
        if tr -d '\r' <"$WORK/same$i" | grep -qx 'EXIT=15'; then replaced=$((replaced + 1)); fi
        if tr -d '\r' <"$WORK/same$i" | grep -qx 'EXIT=11'; then closed=$((closed + 1)); fi
    done
    [ "$replaced" = 3 ] && [ "$closed" = 1 ] ||
        { for i in 1 2 3 4; do show "same$i"; done; fail "one of four stands to its end, three are REPLACED"; }
    echo "ok - four processes showing one tag at once: one stands, three end REPLACED"
    ;;
esac
