#!/usr/bin/env bash
# What a settled column costs under Wine, with Nubelo.dll as built, beside a
# reference measured in the same run: for n = 1, 2 and 4 popups shown by one
# thread and for n = 2 and 4 processes with one popup each, among 300 other
# top-level windows of another process, it prints
#   walks/s    walks of the desktop by all popups (each reads every window's title)
#   looks/s    cheap looks (one list of handles, a few titles)
#   moves/s    moves of popups, by any process, in the settled column
#   host       CPU seconds per second of the host processes together
#   server     CPU seconds per second of the wineserver above its idle (which
#              answers every title read of a window of another process)
# for ours and for the reference, hosts/reference_column.cpp: a plain program
# that makes the re-stacks of the plain rule, each standing popup walking every
# 100 ms with two title reads per window and moving every popup, for the same
# windows in the same processes; and the ratio reference / ours. Then the
# goals: per walking thread at most 0.005 host and 0.005 server CPU-s/s, at
# least 7 times below the reference, and four processes at most 0.02 host
# CPU-s/s in all, each with how far off a missed one is; and how long a modeless Popup took to return (its load, with
# its 100 ms pause and a walk of every window), the median of all our calls.
# Last, hosts/memory_host.cpp shows 1000 timed popups one after another among
# the same windows and prints its working set after 100 and after 1000 (goal:
# within 256 KB). Each popup closes by itself after a second, which makes some
# 25 minutes; NUBELO_BENCH_MEMORY=settled closes each with WM_CLOSE once it has
# slid in (some 7 minutes), and NUBELO_BENCH_MEMORY=skip leaves it out.
#
#   bash bench/wine_column_bench.sh [SECONDS]   (measured per row, default 5)
#
# It builds the mingw64 preset if needed and runs on a private X display and
# Wine prefix (build/wine/bench). Figures, not a test: it never fails on them.
# CPU figures come from /proc, for the hosts and the server alike, over the
# same span of each row; the counts from each host's own report (-1.0 where
# a host made none).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-5}
others=300
memory=${NUBELO_BENCH_MEMORY:-auto}

build=$root/build/mingw64
if [ ! -f "$build/hosts/column_host.exe" ] || [ ! -f "$build/hosts/reference_column.exe" ] ||
    [ ! -f "$build/hosts/memory_host.exe" ] || [ ! -f "$build/src/component/Nubelo.dll" ]; then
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

row_pids=()  # the hosts of the row being measured
host=("$WINE" "$build/hosts/column_host.exe")
probe=("$WINE" "$build/hosts/column_probe.exe")
reference=("$WINE" "$build/hosts/reference_column.exe")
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

# settle NAME COUNT: waits until COUNT tagged windows stand settled.
settle() {
    "${probe[@]}" wait-column 60 "$2" >"$work/$1" || {
        cat "$work/$1" >&2
        exit 1
    }
}

# process_ticks PID...: the CPU clock ticks (user and system) of the
# processes together, from /proc; a process that has gone counts nothing.
process_ticks() {
    local pid total=0 ticks
    for pid in "$@"; do
        ticks=$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | awk '{ print $12 + $13 }') || ticks=0
        total=$((total + ${ticks:-0}))
    done
    echo "$total"
}

# has_line FILE REGEX SECONDS: polls until FILE has a matching line; false,
# quietly, when none comes in time.
has_line() {
    local i
    for ((i = 0; i < $3 * 10; i++)); do
        tr -d '\r' <"$1" | grep -qE "$2" && return 0
        sleep 0.1
    done
    return 1
}

# measure EVENT LOG...: signals EVENT to the hosts (their pids in row_pids)
# and measures them for the row's seconds: their CPU, and the server's, from
# /proc over exactly that span, so that a host too busy to keep its own clock
# (the plain rule's reference is, with many windows) is measured as ours is.
# The counts come from each LOG's MEASURE line, over the host's own span.
# Prints WALKS LISTINGS MOVES CPU-MS MS SERVER-TICKS COUNT-MS: the sums of
# the counts, the hosts' CPU, the span and the server's ticks in it, and the
# hosts' mean span for the counts (0 when a host printed none).
measure() {
    local event=$1 server0 server1 hosts0 hosts1 t0 t1 log counted=1
    shift
    "${probe[@]}" signal "$event" >/dev/null
    server0=$(server_ticks) hosts0=$(process_ticks "${row_pids[@]}") t0=$(date +%s%N)
    sleep "$seconds"
    server1=$(server_ticks) hosts1=$(process_ticks "${row_pids[@]}") t1=$(date +%s%N)
    for log in "$@"; do
        has_line "$log" '^MEASURE ' 60 || { counted=0; echo "no MEASURE line in $log within 60 s" >&2; }
    done
    cat "$@" | tr -d '\r' | awk -v server=$((server1 - server0)) -v ticks=$((hosts1 - hosts0)) \
        -v hz="$clock_ticks" -v span=$(((t1 - t0) / 1000000)) -v counted=$counted '
        /^MEASURE / {
            for (i = 2; i <= NF; i++) { split($i, kv, "="); sum[kv[1]] += kv[2] }
            hosts++
        }
        END { printf "%d %d %d %d %d %d %d\n", sum["WALKS"], sum["LISTINGS"], sum["MOVES"], ticks * 1000 / hz,
                     span, server, (counted && hosts ? sum["MS"] / hosts : 0) }'
}

# close_column LOG...: closes every tagged window and waits for the hosts.
close_column() {
    local log
    "${probe[@]}" close-all >/dev/null
    "${probe[@]}" wait-column 60 0 >/dev/null || true
    for log in "$@"; do wait_for "$log" "$close_line" 60; done
}

# ours MODE N: our popups, settled, measured.
ours() {
    local mode=$1 n=$2 k event="nubelo-bench-ours-$1-$2"
    local logs=()
    row_pids=()
    if [ "$mode" = thread ]; then
        : >"$work/h1"
        "${host[@]}" --count "$n" --every 400 --time 0 --header Bench \
            --measure-event "$event" --measure-seconds "$seconds" >"$work/h1" 2>&1 &
        pids+=($!) row_pids+=($!)
        logs=("$work/h1")
    else
        for ((k = 1; k <= n; k++)); do
            : >"$work/h$k"
            "${host[@]}" --time 0 --header "Bench $k" \
                --measure-event "$event" --measure-seconds "$seconds" >"$work/h$k" 2>&1 &
            pids+=($!) row_pids+=($!)
            logs+=("$work/h$k")
            settle column "$k"  # each one arrives at a column that has settled
        done
    fi
    settle column "$n"
    measure "$event" "${logs[@]}"
    close_line='^CLOSEDBY=' close_column "${logs[@]}"
    cat "${logs[@]}" | tr -d '\r' | sed -n 's/^CALL [0-9]* MS=//p' >>"$work/calls"
}

# reference MODE N: the plain rule's re-stacks for the same windows.
reference() {
    local mode=$1 n=$2 k event="nubelo-bench-reference-$1-$2"
    local logs=()
    row_pids=()
    if [ "$mode" = thread ]; then
        : >"$work/r1"
        "${reference[@]}" --windows "$n" --walks "$n" --measure-event "$event" --measure-seconds "$seconds" \
            >"$work/r1" 2>&1 &
        pids+=($!) row_pids+=($!)
        logs=("$work/r1")
    else
        for ((k = 1; k <= n; k++)); do
            : >"$work/r$k"
            "${reference[@]}" --windows 1 --walks 1 --measure-event "$event" --measure-seconds "$seconds" \
                >"$work/r$k" 2>&1 &
            pids+=($!) row_pids+=($!)
            logs+=("$work/r$k")
            wait_for "$work/r$k" '^READY' 60
        done
    fi
    settle reference "$n"
    measure "$event" "${logs[@]}"
    close_line='^MEASURE ' close_column "${logs[@]}"
}

# The wineserver's own idle, with the 300 windows and nobody walking them.
before=$(server_ticks)
sleep "$seconds"
idle=$(awk -v t=$(($(server_ticks) - before)) -v hz="$clock_ticks" -v s="$seconds" 'BEGIN { printf "%.4f", t / hz / s }')

echo "Settled column under Wine, $others other top-level windows, $seconds s a row;" \
    "server CPU above its idle of $idle CPU-s/s"
printf "%-9s %2s | %8s %8s %8s %8s %8s | %8s %8s %8s %8s | %7s %7s\n" mode n walks/s looks/s moves/s host server \
    walks/s moves/s host server "host x" "server x"
printf "%-12s | %-44s | %-35s | %s\n" "" "ours" "reference (the plain rule)" "reference / ours"
results=$work/results
: >"$results" >"$work/calls"
for row in "thread 1" "thread 2" "thread 4" "processes 2" "processes 4"; do
    read -r mode n <<<"$row"
    # In this shell, not a subshell: the hosts' pids must reach stop_all.
    ours "$mode" "$n" >"$work/ours"
    reference "$mode" "$n" >"$work/reference"
    read -r ow ol om oc oms ot ocs <"$work/ours"
    read -r rw rl rm rc rms rt rcs <"$work/reference"
    awk -v mode="$mode" -v n="$n" -v hz="$clock_ticks" -v idle="$idle" -v results="$results" \
        -v ow="$ow" -v ol="$ol" -v om="$om" -v oc="$oc" -v oms="$oms" -v ot="$ot" -v ocs="$ocs" \
        -v rw="$rw" -v rm="$rm" -v rc="$rc" -v rms="$rms" -v rt="$rt" -v rcs="$rcs" '
        function above(v) { return v > idle ? v - idle : 0 }
        # A count per second over the span the host kept itself; -1 without one.
        function rate(count, ms) { return ms > 0 ? count * 1000 / ms : -1 }
        BEGIN {
            os = oms / 1000; rs = rms / 1000
            oh = oc / 1000 / os; osv = above(ot / hz / os)
            rh = rc / 1000 / rs; rsv = above(rt / hz / rs)
            printf "%-9s %2d | %8.1f %8.1f %8.1f %8.4f %8.4f | %8.1f %8.1f %8.4f %8.4f | %7.1f %7.1f\n", mode, n,
                rate(ow, ocs), rate(ol - ow, ocs), rate(om, ocs), oh, osv, rate(rw, rcs), rate(rm, rcs), rh, rsv,
                (oh > 0 ? rh / oh : 0), (osv > 0 ? rsv / osv : 0)
            # For the goals: walking threads, and the figures per thread.
            threads = mode == "thread" ? 1 : n
            printf "%s %d %.4f %.4f %.4f %.4f %.4f\n", mode, n, oh / threads, osv / threads, oh,
                (oh > 0 ? rh / oh : 0), (osv > 0 ? rsv / osv : 0) >> results
        }'
done

echo
echo "Goals (per walking thread above idle: host <= 0.005, server <= 0.005, 7 times below the reference;"
echo "four processes: host <= 0.02 in all)"
awk '
    # At most goal: met, or how far off.
    function atMost(v, goal) { return v <= goal ? "met" : sprintf("NOT met: %.1f times the goal", v / goal) }
    function atLeast(v, goal) { return v >= goal ? "met" : sprintf("NOT met: %.0f%% of the goal", 100 * v / goal) }
    {
        printf "%-9s %2d: host %.4f/thread (%s), server %.4f/thread (%s), %.1f and %.1f times below the reference (%s)\n",
            $1, $2, $3, atMost($3, 0.005), $4, atMost($4, 0.005), $6, $7, atLeast($6 < $7 ? $6 : $7, 7)
        if ($1 == "processes" && $2 == 4) printf "four processes: host %.4f in all (%s)\n", $5, atMost($5, 0.02)
    }' "$results"
sort -n "$work/calls" | awk '{ v[NR] = $1 } END {
    if (NR) printf "Popup (modeless) returned in %d ms, the median of %d calls (goal: 125 ms, the load'"'"'s 100 ms pause and 25: %s)\n",
        v[int((NR + 1) / 2)], NR, v[int((NR + 1) / 2)] <= 125 ? "met" : sprintf("NOT met by %d ms", v[int((NR + 1) / 2)] - 125) }'

case $memory in
    skip)
        echo "Not measured in this run (NUBELO_BENCH_MEMORY=skip): the working set after 1000 timed popups"
        exit 0 ;;
    settled) how="each closed by WM_CLOSE once it had slid in" ;;
    *) memory=auto how="each closing by itself after 1 s" ;;
esac
"$WINE" "$build/hosts/memory_host.exe" --count 1000 --report-at 100 --close "$memory" >"$work/memory" 2>&1 || true
tr -d '\r' <"$work/memory" | awk -v how="$how" '
    /^AT / { split($3, kv, "="); ws[$2] = kv[2] }
    /^DONE / { split($2, kv, "="); ms = kv[2] }
    END {
        if (!(100 in ws) || !(1000 in ws)) { print "Working set: the memory host did not finish its 1000 popups"; exit }
        grow = (ws[1000] - ws[100]) / 1024
        printf "Working set over 1000 sequential timed popups (%s, %.0f s): %.0f KB after 100, %.0f KB after 1000,", how, ms / 1000, ws[100] / 1024, ws[1000] / 1024
        printf " %+.0f KB (goal: within 256 KB: %s)\n", grow, grow <= 256 ? "met" : sprintf("NOT met by %.0f KB", grow - 256)
    }'
