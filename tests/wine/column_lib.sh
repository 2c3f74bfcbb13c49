# Shared by the column tests: the column host and probe, and checks on what
# they print. Sourced after nothing else; it sources lib.sh.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
: "${NUBELO_COLUMN_HOST:?run the Wine tests through ctest (it names the column host)}"
: "${NUBELO_COLUMN_PROBE:?run the Wine tests through ctest (it names the column probe)}"
column_host=("$WINE" "$NUBELO_COLUMN_HOST")
probe=("$WINE" "$NUBELO_COLUMN_PROBE")

# titles NAME: the tags of the popups that NAME showed, in showing order.
titles() {
    tr -d '\r' <"$WORK/$1" | sed -n 's/^POPUP [0-9]* T=[0-9]* TITLE=//p'
}

# column_titles NAME: the tags in a probe's column output, oldest first.
column_titles() {
    tr -d '\r' <"$WORK/$1" | sed -n 's/^POPUP [0-9]* RECT=.* TITLE=//p'
}

# tick NAME WHAT: the T= of the line of NAME that starts with WHAT.
tick() {
    local value
    value=$(tr -d '\r' <"$WORK/$1" | sed -n "s/^$2 T=\([0-9]*\).*/\1/p" | head -n 1)
    [ -n "$value" ] || { show "$1"; fail "no line '$2' from $1"; }
    echo "$value"
}

# work_size NAME: the width and height of the work area in a probe's output.
work_size() {
    tr -d '\r' <"$WORK/$1" | sed -n 's/^WORKAREA=\(-*[0-9]*\),\(-*[0-9]*\),\(-*[0-9]*\),\(-*[0-9]*\)$/\1 \2 \3 \4/p' |
        { read -r l t r b; echo "$((r - l)) $((b - t))"; }
}

# wait_column NAME SECONDS COUNT: waits until exactly COUNT popups stand in
# the column and hold still there, each check passed (the probe's output, in
# NAME, shows which failed when the time runs out).
wait_column() {
    run "$1" "${probe[@]}" wait-column "$2" "$3"
    echo "ok - the column of $3 settled: right edges on the work area's width, the oldest" \
        "on its height, each newer one directly on the one before, none overlapping"
}

# expect_same NAME WHAT EXPECTED ACTUAL: two lists of lines agree.
expect_same() {
    if [ "$3" != "$4" ]; then
        printf -- '--- expected:\n%s\n--- found:\n%s\n---\n' "$3" "$4"
        show "$1"
        fail "$2"
    fi
    echo "ok - $2"
}

# close_all HOST...: closes every popup and waits for the hosts to end.
close_all() {
    run close-all "${probe[@]}" close-all
    local name
    for name in "$@"; do finish "$name" 60; done
}

# survivors SECONDS HOST...: once one of the hosts' processes has ended
# (waiting at most SECONDS for it), the names of those still running.
survivors() {
    local seconds=$1 i name pid gone
    shift
    for ((i = 0; i < seconds * 10; i++)); do
        gone=0
        for name in "$@"; do
            eval "pid=\$PID_$name"
            kill -0 "$pid" 2>/dev/null || gone=1
        done
        [ "$gone" -eq 1 ] && break
        sleep 0.1
    done
    for name in "$@"; do
        eval "pid=\$PID_$name"
        if kill -0 "$pid" 2>/dev/null; then echo "$name"; fi
    done
}
