# The listing that the processes of one desktop share: one of them lists each
# period and the others read what it found.
#   processes  three hosts, one popup each: the others read the lister's
#              listings instead of listing for themselves
#   watched    three hosts whose readers leave the re-stack to the lister:
#              each popup moved out of its slot, a reader's too, is back
#              within about a second
#   killed     the process that lists is killed: another takes over within
#              about a second, and the column closes the gap
#   hostile    another program made a section under the same name first
#              (KIND: short, version, random): the hosts leave it alone and
#              each lists for itself, keeping the column as before
source "$(dirname "$0")/column_lib.sh"

# hosts HEADER NAME...: one host a name, each popup arriving at a column that
# has settled.
hosts() {
    local header=$1 n=0 h
    shift
    for h in "$@"; do
        start "$h" "${column_host[@]}" --header "$header $h" --time 0
        wait_column "col-$h" 60 $((n += 1))
    done
}

# figure NAME KEY: the number after KEY= in NAME's output.
figure() {
    tr -d '\r' <"$WORK/$1" | grep -o "$2=[0-9]*" | tail -n 1 | cut -d= -f2
}

case $1 in
processes)
    hosts Shared a b c
    run shared "${probe[@]}" wait-shared 60 30
    published=$(figure shared PUBLISHED)
    taken=$(figure shared TAKEN)
    # Two readers for every listing published, when each reads every one.
    [ "$taken" -ge "$published" ] ||
        { show shared; fail "$taken listings read against $published published"; }
    echo "ok - the other processes read $taken listings while the lister published $published"
    wait_column col-shared 60 3
    close_all a b c
    ;;
watched)
    hosts Watched w1 w2 w3
    run shared "${probe[@]}" wait-shared 60 30
    run nudge "${probe[@]}" nudge 10
    readers=$(tr -d '\r' <"$WORK/nudge" | grep -c 'LISTER=0' || true)
    [ "$readers" -ge 2 ] || { show nudge; fail "only $readers of the popups moved were readers'"; }
    slowest=$(tr -d '\r' <"$WORK/nudge" | grep -o 'MS=[0-9]*' | cut -d= -f2 | sort -n | tail -n 1)
    # A period or two, and room for a timer that a loaded machine delivers late.
    [ "$slowest" -le 2000 ] || { show nudge; fail "a popup came back to its slot only after $slowest ms"; }
    echo "ok - every popup moved out of its slot, $readers of them readers', was back within $slowest ms"
    run shared-after "${probe[@]}" wait-shared 30 20
    echo "ok - the readers still read the lister's listings"
    close_all w1 w2 w3
    ;;
killed)
    hosts Lister k1 k2 k3
    run kill "${probe[@]}" kill-lister 30
    took=$(figure kill TOOK)
    # A second, and room for a timer that a loaded machine delivers late.
    [ "$took" -le 2000 ] || { show kill; fail "another process took the listing over after $took ms"; }
    echo "ok - another process listed for the desktop $took ms after the lister was killed"
    mapfile -t rest < <(survivors 10 k1 k2 k3)
    [ "${#rest[@]}" -eq 2 ] || fail "the lister was not one of the hosts: ${rest[*]} still run"
    wait_column col-after 30 2
    expect_same col-after "the two others close the killed one's gap" \
        "$(for h in "${rest[@]}"; do titles "$h"; done)" "$(column_titles col-after)"
    run shared "${probe[@]}" wait-shared 30 10
    echo "ok - the one left reads the new lister's listings"
    close_all "${rest[@]}"
    ;;
hostile)
    start hostile "${probe[@]}" hostile-section "$2" nubelo-hostile-done
    wait_line hostile 'READY' 30
    start a "${column_host[@]}" --header "Before $2" --time 0
    wait_column col-a 60 1
    start b "${column_host[@]}" --header "After $2" --time 0 --height 1500
    wait_column col-b 60 2
    # Only b's own listing can bring its popup down into the bottom slot.
    run close-a "${probe[@]}" close-title "$(titles a)"
    finish a 60
    wait_column col-b-alone 60 1
    expect_same col-b-alone "b's popup came down on its own listing" "$(titles b)" "$(column_titles col-b-alone)"
    run done "${probe[@]}" signal nubelo-hostile-done
    finish hostile 30
    expect hostile 'UNCHANGED' "the other program's section is as it made it"
    close_all b
    ;;
*)
    fail "unknown case $1"
    ;;
esac
