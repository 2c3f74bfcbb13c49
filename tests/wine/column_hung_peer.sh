# A peer whose popup thread stops pumping messages must not hold up our
# host: our popups keep sliding in (raising the peer's popup), re-stacking
# the column (moving it) and timing out on time while the peer sleeps.
source "$(dirname "$0")/column_lib.sh"

hang_seconds=20
# An older popup below the peer's: once it has gone, the peer's popup has
# to move down into the bottom slot.
start older "${column_host[@]}" --header Older --time 0
wait_column col-older 60 1
start peer "${column_host[@]}" --header Peer --time 0 --hang-after "$hang_seconds"
wait_line peer 'HANG T=.*' 60
run close-older "${probe[@]}" close-title "$(titles older)"
finish older 60

# Ours: three timed popups, 1.5 s apart, each closing 2 s after its slide-in.
start ours "${column_host[@]}" --count 3 --every 1500 --header Ours --time 2
finish ours $((hang_seconds + 30))
expect ours 'CLOSEDBY=AUTOCLOSE' "our popups closed by themselves"
awake=$(tr -d '\r' <"$WORK/peer" | sed -n 's/^AWAKE T=\([0-9]*\)$/\1/p')
for i in 1 2 3; do
    shown=$(tick ours "POPUP $i")
    settled=$(tick ours "SETTLED $i")
    closed=$(tick ours "CLOSED $i")
    if [ -n "$awake" ] && [ "$closed" -ge "$awake" ]; then
        show ours
        show peer
        fail "our popup $i closed only after the peer woke up"
    fi
    echo "ok - our popup $i came and went while the peer hung"
    [ $((settled - shown)) -le 3000 ] || fail "our popup $i took $((settled - shown)) ms to slide in"
    echo "ok - our popup $i slid in within 3 s ($((settled - shown)) ms)"
    # The auto-close counts from the end of the slide-in; a loaded machine
    # may deliver the timer late, never early.
    elapsed=$((closed - settled))
    [ "$elapsed" -ge 1900 ] && [ "$elapsed" -le 5000 ] || fail "our popup $i closed $elapsed ms after its slide-in"
    echo "ok - our popup $i timed out on time ($elapsed ms after its slide-in, 2000 asked)"
done

# Awake again, the peer carries out the moves queued for it: its popup
# comes down into the bottom slot.
wait_line peer 'AWAKE T=.*' $((hang_seconds + 30))
wait_column col-awake 60 1
expect_same col-awake "the peer's popup stands alone at the bottom" "$(titles peer)" "$(column_titles col-awake)"
close_all peer
expect peer 'CLOSEDBY=OKCLICK' "the peer's popup closes normally"
