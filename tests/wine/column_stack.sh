# Popups of several host processes in one column, with nothing between the
# processes but the window system.
#   processes  three hosts show two popups each, of three heights: the four
#              newest stand, stacked from the bottom right, oldest lowest
#   killed     a host killed with its popup in the middle of the column: the
#              gap closes at the next re-stack and the others carry on
#   burst      eight hosts show three popups each at the same moment: once
#              they are placed, the column settles to the four newest
#   late       a peer window that takes the tag seconds after it appeared
#              joins the column within about a second
#   late-old   one that takes it after more than 10 s joins within 10 s
source "$(dirname "$0")/column_lib.sh"

case $1 in
processes)
    start a "${column_host[@]}" --count 2 --header A --time 0
    wait_column col-a 60 2
    start b "${column_host[@]}" --count 2 --header B --time 0 --height 1500
    wait_column col-b 60 4
    start c "${column_host[@]}" --count 2 --header C --time 0 --height 1800
    # Each of C's popups finds four others and asks the oldest to close.
    finish a 60
    expect a 'CLOSED 1 .*' "the oldest popup was asked to close"
    expect a 'CLOSED 2 .*' "the second oldest was asked to close"
    wait_column col-c 60 4
    expect_same col-c "the four newest stand, B's below C's, each host's in showing order" \
        "$(titles b; titles c)" "$(column_titles col-c)"
    read -r w h < <(work_size col-c)
    expect col-c "POPUP 0 RECT=$((w - 344)),$((h - 100)),$w,$h .*" \
        "B's first popup, 344 x 100 pixels, is at the bottom right"
    expect col-c "POPUP 3 RECT=$((w - 344)),$((h - 440)),$w,$((h - 320)) .*" \
        "C's second popup, 344 x 120 pixels, is on top"
    close_all b c
    expect b 'CLOSEDBY=OKCLICK' "B's untimed popups closed by WM_CLOSE report OKCLICK"
    ;;
killed)
    for k in 1 2 3; do
        start "k$k" "${column_host[@]}" --header "K$k" --time 0
        wait_column "col-$k" 60 "$k"
    done
    kill -KILL "$PID_k2"
    wait "$PID_k2" 2>/dev/null || true
    wait_column col-after 30 2
    expect_same col-after "the first and the third popup close the second one's gap" \
        "$(titles k1; titles k3)" "$(column_titles col-after)"
    close_all k1 k3
    expect k1 'CLOSEDBY=OKCLICK' "the oldest host carries on and closes normally"
    expect k3 'CLOSEDBY=OKCLICK' "the newest host carries on and closes normally"
    ;;
burst)
    hosts=(h1 h2 h3 h4 h5 h6 h7 h8)
    for h in "${hosts[@]}"; do
        start "$h" "${column_host[@]}" --count 3 --header "Burst $h" --time 0 --start-event nubelo-column-burst
    done
    for h in "${hosts[@]}"; do wait_line "$h" 'READY' 60; done
    run go "${probe[@]}" signal nubelo-column-burst
    for h in "${hosts[@]}"; do wait_line "$h" 'POPUP 3 .*' 60; done
    echo "ok - all 24 popups have been placed"
    wait_column col-burst 60 4
    # The four newest by tag; titles can repeat (the stamp counts in steps
    # of 1/128 s), and which of two equal titles stands does not change the
    # titles that stand.
    expect_same col-burst "the four newest of the burst stand" \
        "$(for h in "${hosts[@]}"; do titles "$h"; done | LC_ALL=C sort | tail -n 4)" \
        "$(column_titles col-burst | LC_ALL=C sort)"
    close_all "${hosts[@]}"
    ;;
late | late-old)
    start a "${column_host[@]}" --header A --time 0
    wait_column col-a 60 1
    # Long enough that no popup still reads its title for being new: only
    # the popups' schedule of reads finds it, once a second for a window
    # they have known for less than 10 s, once every 10 s after that.
    if [ "$1" = late ]; then delay=3000 bound=1000; else delay=12000 bound=10000; fi
    start peer "${probe[@]}" late-tag "$delay"
    wait_line peer 'TAGGED T=.*' 60
    wait_line peer 'JOINED T=.*' 30
    took=$(($(tick peer JOINED) - $(tick peer TAGGED)))
    # The bound, and room for a timer that a loaded machine delivers late.
    [ "$took" -le $((bound + 1000)) ] || { show peer; fail "the peer joined $took ms after it took the tag"; }
    echo "ok - the peer joined the column $took ms after it took the tag"
    wait_column col-late 60 2
    expect_same col-late "the peer stands on the popup" \
        "$(titles a; tr -d '\r' <"$WORK/peer" | sed -n 's/^TAGGED T=[0-9]* TITLE=//p')" "$(column_titles col-late)"
    close_all a peer
    ;;
*)
    fail "unknown case $1"
    ;;
esac
