#!/usr/bin/env bash
# What a settled column costs under Wine, with Nubelo.dll as built: for n = 1
# to 8 popups shown by one thread and by n processes (one popup each), among
# 300 other top-level windows of another process, it prints
#   walks/s    walks of the desktop by all popups (each reads every window's title)
#   moves/s    moves of popups, by any process, in the settled column
#   host cpu   CPU seconds per second of the host processes together
#   server cpu CPU seconds per second of the wineserver, which answers every
#              title read of a window of another process
# beside what the plain rule costs, where every standing popup walks every
# 100 ms and moves every popup: 10 * s walks and 10 * s * s moves a second for
# s popups standing. A column holds at most four popups, so for n above four
# the older ones have been asked to close and s stays at four.
#
#   bash bench/wine_column_bench.sh [SECONDS]   (measured per row, default 5)
#
# It builds the mingw64 preset if needed and runs on a private X display and
# Wine prefix (build/wine/bench). Figures, not a test: it never fails on them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-5}
others=300

build=$root/build/mingw64
if [ ! -f "$build/hosts/column_host.exe" ] || [ ! -f "$build/src/component/Nubelo.dll" ]; then
    cmake --preset mingw64 >/dev/null
    cmake --build --preset mingw64 -j "${NUBELO_JOBS:-4}" >/dev/null
fi

source scripts/lib/wine_env.sh
nubelo_wine_setup "$root/build/wine/bench"
work=$(mktemp -d)
pids=()
stop_all() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
    nubelo_wine_teardown
}
trap stop_all EXIT

host=("$WINE" "$build/hosts/column_host.exe")
probe=("$WINE" "$build/hosts/column_probe.exe")
"$WINE" regsvr32 /s "$(nubelo_winpath "$build/src/component/Nubelo.dll")"

# wait_for FILE REGEX SECONDS: polls until FILE has a matching line.
wait_for() {
    local i
    for ((i = 0; i < $3 * 10; i++)); do
        tr -d '\r' <"$1" | grep -qE "$2" && return 0
        sleep 0.1
    done
    echo "no '$2' in $1 within $3 s:" >&2
    cat "$1" >&2
    exit 1
}

# The wineserver of our prefix: the process whose folder is the server
# folder named after the prefix's device and inode.
server_dir=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
server_pid=
for proc in /proc/[0-9]*; do
    case $(readlink "$proc/cwd" 2>/dev/null) in */"$server_dir") server_pid=${proc#/proc/} ;; esac
done
clock_ticks=$(getconf CLK_TCK)
server_ticks() {
    if [ -n "$server_pid" ]; then
        # utime and stime: fields 14 and 15, counted after the command name.
        sed 's/^.*) //' "/proc/$server_pid/stat" | awk '{ print $12 + $13 }'
    else
        echo 0
    fi
}

: >"$work/clutter"  # there before anyone reads it
"${probe[@]}" clutter "$others" >"$work/clutter" 2>&1 &
pids+=($!)
wait_for "$work/clutter" "^READY $others$" 60

# row MODE N: shows the popups, waits for the column to settle, measures.
row() {
    local mode=$1 n=$2 k standing=$(($2 < 4 ? $2 : 4)) event="nubelo-bench-$1-$2"
    local logs=()
    for ((k = 1; k <= n; k++)); do : >"$work/h$k"; done
    if [ "$mode" = thread ]; then
        "${host[@]}" --count "$n" --every 400 --time 0 --header Bench \
            --measure-event "$event" --measure-seconds "$seconds" >"$work/h1" 2>&1 &
        pids+=($!)
        logs=("$work/h1")
    else
        for ((k = 1; k <= n; k++)); do
            "${host[@]}" --time 0 --header "Bench $k" \
                --measure-event "$event" --measure-seconds "$seconds" >"$work/h$k" 2>&1 &
            pids+=($!)
            logs+=("$work/h$k")
            # Each one arrives at a column that has settled.
            "${probe[@]}" wait-column 60 $((k < 4 ? k : 4)) >"$work/column" || {
                cat "$work/column" >&2
                exit 1
            }
        done
    fi
    "${probe[@]}" wait-column 60 "$standing" >"$work/column" || {
        cat "$work/column" >&2
        exit 1
    }
    local before after log
    before=$(server_ticks)
    "${probe[@]}" signal "$event" >/dev/null
    for log in "${logs[@]}"; do wait_for "$log" '^MEASURE ' $((seconds + 60)); done
    after=$(server_ticks)
    # Sums over the hosts; MS is each host's own measured span.
    cat "${logs[@]}" | tr -d '\r' | awk -v mode="$mode" -v n="$n" -v s="$standing" \
        -v server=$((after - before)) -v hz="$clock_ticks" '
        /^MEASURE / {
            for (i = 2; i <= NF; i++) { split($i, kv, "="); sum[kv[1]] += kv[2] }
            hosts++
        }
        END {
            span = sum["MS"] / hosts / 1000
            printf "%-9s %2d %3d %9.1f %9.1f %9.3f %11.3f %10d %10d\n", mode, n, s,
                sum["WALKS"] / span, sum["MOVES"] / span, sum["CPU-MS"] / 1000 / span,
                server / hz / span, 10 * s, 10 * s * s
        }'
    "${probe[@]}" close-all >/dev/null
    "${probe[@]}" wait-column 60 0 >/dev/null || true
    for log in "${logs[@]}"; do wait_for "$log" '^CLOSEDBY=' 60; done
}

echo "Settled column under Wine, $others other top-level windows, $seconds s a row"
printf "%-9s %2s %3s %9s %9s %9s %11s %10s %10s\n" mode n s walks/s moves/s "host cpu" "server cpu" \
    "rule walks" "rule moves"
for mode in thread processes; do
    for n in 1 2 3 4 5 6 7 8; do row "$mode" "$n"; done
done
