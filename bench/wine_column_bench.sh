#!/usr/bin/env bash
# What the column costs under Wine, with Nubelo.dll as built, beside a
# reference and a floor measured in the same run, and whether it meets its
# goals.
#
# Rows, each measured RUNS times for SECONDS once the column has settled,
# ours and the reference taking turns (ours, reference, ours, ...):
#   - scale: one popup among 0, 100, 300, 1000 and 3000 hidden top-level
#     windows of another process;
#   - among 300 such windows: 1, 2 and 4 popups shown by one thread, and 2, 4
#     and 8 processes with one popup each (1 process is the scale row);
# each printing, for ours and for the reference, the median of the runs of
#   walks/s    walks of the desktop by all popups (each reads every window's title)
#   moves/s    moves of popups, by any process, in the settled column
#   host       CPU seconds per second of the host processes together
#   server     CPU seconds per second of the wineserver above its idle with
#              the same windows (it answers every title read of a window of
#              another process)
# with the spread of the runs beside host and server (+- half the distance
# between the least and the greatest), where the reference,
# hosts/reference_column.cpp, is a plain program that makes the re-stacks of
# the plain rule: each standing popup walks every 100 ms with two title reads
# per window and moves every popup, for the same windows in the same
# processes; and the ratio reference / ours.
# The floor, measured in the same run and among the same windows: a plain
# program (hosts/bench_host.cpp, mode floor) with one thread timer every
# 100 ms and nothing more, and the same with one EnumDesktopWindows at each
# tick: the least a popup's period can cost, against which every verdict can
# be read.
# Then, among 300 windows:
#   - one notification waiting for room while four popups stand (the host's
#     CPU, and the server's above the four popups alone, measured in turns);
#   - one notification whose Progress changes 50 times a second (the host's
#     CPU per update above the same notification standing still, in turns);
#   - how long a modeless Popup and a Show take to return (the medians of
#     calls 2 to 9 of one thread, each popup alone), with what goes into it:
#     the load's 100 ms pause, and beside it, in the same run, what a plain
#     program's CreateWindowExW of the same kind of window costs on this
#     desktop (Wine's window creation grows with the desktop), what a plain
#     walk reading every title costs, and one SetWindowPos. "Our own" time is
#     the call less that CreateWindowExW.
# Last, each goal with its verdict, and how far off a missed one is:
#   per walking thread at 300 windows host <= 0.005 and server <= 0.005
#   CPU-s/s; at 3000 windows no more than twice the cost at 100; four
#   processes host <= 0.02 in all; a queued notification <= 0.005; a Progress
#   update <= 0.3 ms of the host; Popup and Show within the pause + 25 ms of
#   our own time; both stripped DLLs at most 450 KB (those of build/mingw64
#   and build/mingw32, when built).
#
#   bash bench/wine_column_bench.sh [SECONDS]
#
# SECONDS (or NUBELO_BENCH_SECONDS) is the length of one measured run,
# default 10; NUBELO_BENCH_RUNS the runs of each row, default 3. Our rows are
# measured from NUBELO_BENCH_WARMUP seconds (default 11) after the column has
# settled: the steady state, once each thread has known the other windows
# for 10 s. NUBELO_BENCH_ONLY picks parts, for a quick look at one of them:
# a list of thread1 thread2 thread4 processes2 processes4 processes8 floor
# queued progress latency scale (default all), e.g.
#   NUBELO_BENCH_ONLY="thread1 floor" NUBELO_BENCH_RUNS=1 bash bench/wine_column_bench.sh 5
# The default run takes some 25 minutes. NUBELO_BENCH_MEMORY=auto adds the
# working set over 1000 timed popups (hosts/memory_host.cpp, each closing by
# itself after a second: some 25 minutes more; goal within 256 KB),
# =settled the same with each closed by WM_CLOSE once it has slid in (some 7
# minutes).
#
# It builds the mingw64 preset if needed and runs on a private X display and
# Wine prefix (build/wine/bench). Figures, not a test: it never fails on them.
# CPU figures come from /proc, for the hosts and the server alike, over
# exactly the measured span of each run: the nanoseconds each thread ran
# (/proc/PID/task/TID/schedstat), summed over the process's threads; the
# counts from each host's own report (-1.0 where a host made none).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-${NUBELO_BENCH_SECONDS:-10}}
runs=${NUBELO_BENCH_RUNS:-3}
warmup=${NUBELO_BENCH_WARMUP:-11}
memory=${NUBELO_BENCH_MEMORY:-skip}
only=" ${NUBELO_BENCH_ONLY:-thread1 thread2 thread4 processes2 processes4 processes8 floor queued progress latency scale} "
wanted() { [[ $only == *" $1 "* ]]; }

build=$root/build/mingw64
if [ ! -f "$build/hosts/column_host.exe" ] || [ ! -f "$build/hosts/reference_column.exe" ] ||
    [ ! -f "$build/hosts/memory_host.exe" ] || [ ! -f "$build/hosts/bench_host.exe" ] ||
    [ ! -f "$build/src/component/Nubelo.dll" ]; then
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

row_pids=()  # the hosts of the run being measured
host=("$WINE" "$build/hosts/column_host.exe")
probe=("$WINE" "$build/hosts/column_probe.exe")
reference=("$WINE" "$build/hosts/reference_column.exe")
bench_host=("$WINE" "$build/hosts/bench_host.exe")
"$WINE" regsvr32 /s "$(nubelo_winpath "$build/src/component/Nubelo.dll")"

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

# wait_for FILE REGEX SECONDS: polls until FILE has a matching line; ends
# the run, showing FILE, when none comes in time.
wait_for() {
    has_line "$@" && return 0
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
[ -n "$server_pid" ] || echo "note: the wineserver of $WINEPREFIX was not found: its figures read 0" >&2

# cpu_sample FILE PID...: writes "PID/TID NS" for every thread of the
# processes, NS the nanoseconds it has run.
cpu_sample() {
    local file=$1 pid globs=()
    shift
    for pid in "$@"; do globs+=("/proc/$pid/task/"*/schedstat); done
    if [ ${#globs[@]} -eq 0 ]; then : >"$file"; return; fi
    grep -H '' "${globs[@]}" 2>/dev/null | awk -F'[/: ]' '{ print $3 "/" $5, $7 }' >"$file" || true
}

# cpu_between FILE0 FILE1: the nanoseconds the threads ran from the first
# sample to the second. A thread that began in between counts from its
# start; one that ended in between is lost with its count (the kernel keeps
# no per-thread figure of it).
cpu_between() {
    awk 'NR == FNR { was[$1] = $2; next } { ran += ($1 in was) ? $2 - was[$1] : $2 } END { printf "%.0f\n", ran }' \
        "$1" "$2"
}

now_ns() { date +%s%N; }

# server_span SECONDS: the wineserver's CPU-s/s over SECONDS.
server_span() {
    local t0 t1
    cpu_sample "$work/cpu-s0" $server_pid
    t0=$(now_ns)
    sleep "$1"
    cpu_sample "$work/cpu-s1" $server_pid
    t1=$(now_ns)
    awk -v ns="$(cpu_between "$work/cpu-s0" "$work/cpu-s1")" -v span=$((t1 - t0)) 'BEGIN { printf "%.6f", ns / span }'
}

# clutter N: N hidden top-level windows of another process stand, and none
# of the clutter before; idle is the server's CPU-s/s with them and nobody
# walking them.
clutter_pid=
clutter() {
    others=$1
    if [ -n "$clutter_pid" ]; then
        kill "$clutter_pid" 2>/dev/null || true
        wait "$clutter_pid" 2>/dev/null || true
        clutter_pid=
    fi
    if [ "$others" -gt 0 ]; then
        : >"$work/clutter"  # there before anyone reads it
        "${probe[@]}" clutter "$others" >"$work/clutter" 2>&1 &
        clutter_pid=$!
        pids+=($!)
        wait_for "$work/clutter" "^READY $others$" 300
    fi
    sleep 2  # the server done with the windows that came or went
    idle=$(server_span "$seconds")
}

# settle NAME COUNT: waits until COUNT tagged windows stand settled. A column
# that does not settle within the minute is measured as it stands, with a
# note: the figures of its row are then in doubt, but the run goes on.
settle() {
    "${probe[@]}" wait-column 60 "$2" >"$work/$1" || {
        echo "note: the column of $2 did not settle within 60 s; measured as it stands:" >&2
        tr -d '\r' <"$work/$1" | sed 's/^/  /' >&2
    }
}

# measure EVENT LOG...: signals EVENT (none when empty) to the hosts (their
# pids in row_pids) and measures them for SECONDS: their CPU, and the
# server's, from /proc over exactly that span, so that a host too busy to
# keep its own clock (the plain rule's reference is, with many windows) is
# measured as ours is. The counts come from each LOG's MEASURE line, over the
# host's own span. Prints WALKS LISTINGS MOVES HOST-NS SPAN-NS SERVER-NS
# COUNT-MS: the sums of the counts, the hosts' CPU, the span and the
# server's CPU in it, and the hosts' mean span for the counts (0 when a host
# printed none).
measure() {
    local event=$1 t0 t1 log counted=1
    shift
    [ -z "$event" ] || "${probe[@]}" signal "$event" >/dev/null
    cpu_sample "$work/cpu-s0" $server_pid
    cpu_sample "$work/cpu-h0" "${row_pids[@]}"
    t0=$(now_ns)
    sleep "$seconds"
    cpu_sample "$work/cpu-s1" $server_pid
    cpu_sample "$work/cpu-h1" "${row_pids[@]}"
    t1=$(now_ns)
    for log in "$@"; do
        has_line "$log" '^MEASURE ' 60 || {
            counted=0
            echo "no MEASURE line in $log within 60 s:" >&2
            tr -d '\r' <"$log" | sed 's/^/  /' >&2
        }
    done
    cat "$@" </dev/null | tr -d '\r' | awk -v server="$(cpu_between "$work/cpu-s0" "$work/cpu-s1")" \
        -v cpu="$(cpu_between "$work/cpu-h0" "$work/cpu-h1")" -v span=$((t1 - t0)) -v counted=$counted '
        # The span for the counts: that of the hosts that count (a waiting
        # notification counts nothing, over a longer span).
        /^MEASURE / && /WALKS=/ {
            for (i = 2; i <= NF; i++) { split($i, kv, "="); sum[kv[1]] += kv[2] }
            hosts++
        }
        END { printf "%d %d %d %.0f %.0f %.0f %d\n", sum["WALKS"], sum["LISTINGS"], sum["MOVES"], cpu, span, server,
                     (counted && hosts ? sum["MS"] / hosts : 0) }'
}

# close_column LOG...: closes every tagged window and waits for the hosts.
close_column() {
    local log
    "${probe[@]}" close-all >/dev/null
    "${probe[@]}" wait-column 60 0 >/dev/null || true
    for log in "$@"; do wait_for "$log" "$close_line" 60; done
}

# ours MODE N: our popups, settled, measured. With more processes than the
# column holds, the processes beyond its four popups each have a
# notification waiting for room.
ours() {
    local mode=$1 n=$2 k event="nubelo-bench-ours-$1-$2-$3"
    local logs=() waiting=()
    row_pids=()
    if [ "$mode" = thread ]; then
        : >"$work/h1"
        "${host[@]}" --count "$n" --every 400 --time 0 --header Bench \
            --measure-event "$event" --measure-seconds "$seconds" >"$work/h1" 2>&1 &
        pids+=($!) row_pids+=($!)
        logs=("$work/h1")
    else
        for ((k = 1; k <= n && k <= 4; k++)); do
            : >"$work/h$k"
            "${host[@]}" --time 0 --header "Bench $k" \
                --measure-event "$event" --measure-seconds "$seconds" >"$work/h$k" 2>&1 &
            pids+=($!) row_pids+=($!)
            logs+=("$work/h$k")
            settle column "$k"  # each one arrives at a column that has settled
        done
        for ((k = 5; k <= n; k++)); do
            : >"$work/w$k"
            # Waiting beyond the span, so that its close falls outside it.
            "${bench_host[@]}" queued "$event" $((seconds + 2)) >"$work/w$k" 2>&1 &
            pids+=($!) row_pids+=($!)
            waiting+=("$work/w$k")
            wait_for "$work/w$k" '^READY' 60
        done
    fi
    settle column "$(( n < 4 ? n : 4 ))"
    # The steady state: a thread re-reads the titles of the windows it has
    # known for less than 10 s about once a second, the older ones far more
    # rarely.
    sleep "$warmup"
    measure "$event" "${logs[@]}" "${waiting[@]}"
    for k in "${waiting[@]}"; do wait_for "$k" '^DONE' 60; done
    close_line='^CLOSEDBY=' close_column "${logs[@]}"
}

# reference MODE N RUN: the plain rule's re-stacks for the same windows.
reference() {
    local mode=$1 n=$2 k event="nubelo-bench-reference-$1-$2-$3"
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

# The awk functions that take the runs apart: the median of a list of
# values, and half the distance between its least and greatest.
stats_awk='
    function median(list,    v, n, i, j, t) {
        n = split(list, v, " ")
        for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
        return n ? (n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2) : 0
    }
    function spread(list,    v, n, i, lo, hi) {
        n = split(list, v, " "); lo = hi = v[1]
        for (i = 2; i <= n; i++) { if (v[i] + 0 < lo + 0) lo = v[i]; if (v[i] + 0 > hi + 0) hi = v[i] }
        return n ? (hi - lo) / 2 : 0
    }'

# row MODE N: ours and the reference for one row, RUNS times each in turns,
# among the clutter that stands; prints the row's medians and keeps them for
# the goals.
row() {
    local mode=$1 n=$2 r
    : >"$work/ours-runs"
    : >"$work/reference-runs"
    for ((r = 1; r <= runs; r++)); do
        # In this shell, not a subshell: the hosts' pids must reach stop_all.
        ours "$mode" "$n" "$r" >>"$work/ours-runs"
        reference "$mode" "$n" "$r" >>"$work/reference-runs"
    done
    awk -v others="$others" -v mode="$mode" -v n="$n" -v idle="$idle" -v results="$results" "$stats_awk"'
        function above(v) { return v > idle ? v - idle : 0 }
        # A count per second over the span the host kept itself; -1 without one.
        function rate(count, ms) { return ms > 0 ? count * 1000 / ms : -1 }
        # Fields: WALKS LISTINGS MOVES HOST-NS SPAN-NS SERVER-NS COUNT-MS
        FNR == NR {
            ow = ow " " rate($1, $7); om = om " " rate($3, $7)
            oh = oh " " $4 / $5; os = os " " above($6 / $5); next
        }
        {
            rw = rw " " rate($1, $7); rm = rm " " rate($3, $7)
            rh = rh " " $4 / $5; rs = rs " " above($6 / $5)
        }
        END {
            h = median(oh); s = median(os); H = median(rh); S = median(rs)
            printf "%6d %-9s %2d | %7.1f %7.1f %7.4f %6.4f %7.4f %6.4f | %7.1f %7.1f %7.4f %6.4f %7.4f %6.4f | %7.1f %7.1f\n",
                others, mode, n, median(ow), median(om), h, spread(oh), s, spread(os),
                median(rw), median(rm), H, spread(rh), S, spread(rs), (h > 0 ? H / h : 0), (s > 0 ? S / s : 0)
            # For the goals: walking threads, and the figures per thread.
            threads = mode == "thread" ? 1 : n
            printf "row %d %s %d %.4f %.4f %.4f %.4f %.4f %.4f\n", others, mode, n, h / threads, s / threads, h,
                (h > 0 ? H / h : 0), (s > 0 ? S / s : 0), s >> results
        }' "$work/ours-runs" "$work/reference-runs"
}

# floor_run MODE RUN: the plain program's period for one span; prints MODE
# and the measure line.
floor_run() {
    local event="nubelo-bench-floor-$others-$1-$2"
    : >"$work/f"
    "${bench_host[@]}" floor 100 "$1" "$event" >"$work/f" 2>&1 &
    pids+=($!) row_pids=($!)
    wait_for "$work/f" '^READY' 60
    sleep 1  # ticking
    echo "$1 $(measure "")"
    "${probe[@]}" signal "$event" >/dev/null
    wait_for "$work/f" '^DONE' 60
}

# floor MODE...: the floor among the clutter that stands, RUNS times in
# turns over the modes; prints its medians and keeps them for the goals.
floor() {
    local r mode
    : >"$work/floor-runs"
    for ((r = 1; r <= runs; r++)); do
        for mode in "$@"; do floor_run "$mode" "$r" >>"$work/floor-runs"; done
    done
    awk -v others="$others" -v idle="$idle" -v results="$results" "$stats_awk"'
        function above(v) { return v > idle ? v - idle : 0 }
        { h[$1] = h[$1] " " $5 / $6; s[$1] = s[$1] " " above($7 / $6); if (!($1 in seen)) modes[++n] = $1; seen[$1] = 1 }
        END {
            for (i = 1; i <= n; i++) {
                m = modes[i]
                printf "%6d %-9s    | %-15s %7.4f %6.4f %7.4f %6.4f |\n", others, "floor",
                    m == "enum" ? "+ one listing" : "timer alone",
                    median(h[m]), spread(h[m]), median(s[m]), spread(s[m])
                printf "floor %d %s %.4f %.4f\n", others, m, median(h[m]), median(s[m]) >> results
            }
        }' "$work/floor-runs"
}

# median_ms FILE KEY: the median of "KEY i US=n" lines of calls 2 and later,
# in milliseconds (the first call of a process also loads the module and
# makes its first window class); -1 without any.
median_ms() {
    tr -d '\r' <"$1" | awk -v key="$2" '$1 == key && $2 >= 2 { split($3, kv, "="); print kv[2] / 1000 }' |
        sort -n | awk '{ v[NR] = $1 } END { printf "%.1f\n", NR ? v[int((NR + 1) / 2)] : -1 }'
}

results=$work/results
: >"$results"
table_header() {
    printf "%6s %-9s %2s | %7s %7s %7s %6s %7s %6s | %7s %7s %7s %6s %7s %6s | %7s %7s\n" others mode n \
        walks/s moves/s host "+-" server "+-" walks/s moves/s host "+-" server "+-" "host x" "server x"
    printf "%-19s | %-45s | %-46s | %s\n" "" "ours" "reference (the plain rule)" "reference / ours"
}

echo "Settled column under Wine: the medians of $runs runs of $seconds s a row, ours and the reference in turns" \
    "(ours from $warmup s after it settled);"
echo "CPU-s/s from each thread's run time in /proc; server CPU above its idle with the same windows;" \
    "+- half the spread of the runs;"
echo "floor: a plain thread's 100 ms timer alone, and with one listing (EnumDesktopWindows) each period"
table_header
clutter 300
for r in "thread 1" "thread 2" "thread 4" "processes 2" "processes 4" "processes 8"; do
    wanted "${r/ /}" && row $r
done
wanted floor && floor timer enum

# One notification waiting for room while four popups stand, in turns with
# the four popups alone.
queued_runs=$work/queued-runs
: >"$queued_runs"
if wanted queued; then
    : >"$work/q4"
    "${host[@]}" --count 4 --every 400 --time 0 --header Full >"$work/q4" 2>&1 &
    q4_pid=$!
    pids+=($!)
    settle column 4
    sleep "$warmup"
    for ((r = 1; r <= runs; r++)); do
        row_pids=("$q4_pid")
        base=$(measure "")
        event=nubelo-bench-queued-$r
        : >"$work/q"
        "${bench_host[@]}" queued "$event" $((seconds + 2)) >"$work/q" 2>&1 &
        pids+=($!) row_pids=($!)
        wait_for "$work/q" '^READY' 60
        sleep "$warmup"
        echo "$base $(measure "$event") $(tr -d '\r' <"$work/q" | sed -n 's/^STATE //p')" >>"$queued_runs"
        has_line "$work/q" '^DONE' 60 || true
    done
    close_line='^CLOSEDBY=' close_column "$work/q4"
fi
read -r queued queued_spread queued_server queued_state < <(awk "$stats_awk"'
    # Fields: the base run (7), the queued run (7), the state
    { h = h " " $11 / $12; s = s " " ($13 / $12 - $6 / $5); state = $15 }
    END { if (NR) printf "%.4f %.4f %.4f %s\n", median(h), spread(h), median(s), state; else print "-1 0 0 -" }' \
    "$queued_runs")

# One notification whose bar moves 50 times a second, in turns with the
# same notification standing still.
progress_runs=$work/progress-runs
: >"$progress_runs"
if wanted progress; then
    event=nubelo-bench-progress
    : >"$work/p"
    "${bench_host[@]}" progress 50 "$event" >"$work/p" 2>&1 &
    pids+=($!) row_pids=($!)
    wait_for "$work/p" '^READY' 60
    for ((r = 1; r <= runs; r++)); do
        still=$(measure "")
        busy=$(measure "$event-$((2 * r - 1))")
        "${probe[@]}" signal "$event-$((2 * r))" >/dev/null
        wait_for "$work/p" "^BUSY $r " 60
        echo "$still $busy $(tr -d '\r' <"$work/p" | awk -v r="$r" '$1 == "BUSY" && $2 == r { print $3, $4 }' |
            tr -d 'A-Z=-')" >>"$progress_runs"
    done
    "${probe[@]}" signal "$event-end" >/dev/null
    wait_for "$work/p" '^DONE' 60
fi
read -r per_update update_spread update_rate < <(awk "$stats_awk"'
    # Fields: the still run (7), the busy run (7), UPDATES MS of the host
    $16 > 0 && $15 > 0 {
        each = $16 / $15  # ms between updates
        u = u " " ($11 / $12 - $4 / $5) * each; n = n " " $15 * 1000 / $16
    }
    END { if (u != "") printf "%.3f %.3f %d\n", median(u), spread(u), median(n); else print "-1 0 0" }' \
    "$progress_runs")

# How long Popup and Show take to return, with the plain program's figures.
if wanted latency; then
    "${bench_host[@]}" popup 9 1500 >"$work/lat-popup" 2>&1 || true
    "${bench_host[@]}" show 9 1500 >"$work/lat-show" 2>&1 || true
    "${bench_host[@]}" create 9 300 >"$work/lat-create" 2>&1 || true
    popup_ms=$(median_ms "$work/lat-popup" CALL)
    show_ms=$(median_ms "$work/lat-show" CALL)
    create_ms=$(median_ms "$work/lat-create" CREATE)
    walk_ms=$(median_ms "$work/lat-create" WALK)
    setpos_ms=$(median_ms "$work/lat-create" SETPOS)
fi

# The scale: one popup among other numbers of windows, with the floor's
# listing among those the goal compares.
if wanted scale; then
    for count in 0 100 1000 3000; do
        clutter "$count"
        row thread 1
        if wanted floor && { [ "$count" = 100 ] || [ "$count" = 3000 ]; }; then floor enum; fi
    done
fi
clutter 0

if wanted queued || wanted progress || wanted latency; then
    echo
    echo "Among 300 windows:"
fi
if wanted queued; then
    printf "  a queued notification (%s): host %.4f +- %.4f CPU-s/s, server %+.4f above the four popups standing\n" \
        "$queued_state" "$queued" "$queued_spread" "$queued_server"
fi
if wanted progress; then
    printf "  Progress at %d updates a second: %.3f +- %.3f ms of the host per update, above the notification" \
        "$update_rate" "$per_update" "$update_spread"
    echo " standing still"
fi
if wanted latency; then
    awk -v p="$popup_ms" -v s="$show_ms" -v c="$create_ms" -v w="$walk_ms" -v sp="$setpos_ms" 'BEGIN {
    printf "  Popup (modeless) returned in %.1f ms, Show in %.1f ms (medians of calls 2 to 9)\n", p, s
    printf "    of which the load'"'"'s pause: 100 ms; the plain CreateWindowExW of such a window here: %.1f ms;\n", c
    printf "    our own time: Popup %.1f ms, Show %.1f ms, so %.1f and %.1f ms beyond the pause\n", p - c, s - c, p - c - 100, s - c - 100
    printf "    (a plain walk reading every title here: %.1f ms; one SetWindowPos of a hidden window: %.2f ms)\n", w, sp
}'
fi

# The stripped size of each DLL that is built.
sizes=$work/sizes
: >"$sizes"
for pair in "mingw64 x86_64 x64" "mingw32 i686 x86"; do
    read -r preset triplet folder <<<"$pair"
    dll=$root/build/$preset/src/component/Nubelo.dll
    [ -f "$dll" ] || continue
    "$triplet-w64-mingw32-strip" -o "$work/$folder.dll" "$dll"
    echo "$folder $(stat -c %s "$work/$folder.dll")" >>"$sizes"
done

echo
echo "Goals (the floor: a plain thread with a 100 ms timer and one EnumDesktopWindows a period, among the same windows)"
awk -v queued="$queued" -v per_update="$per_update" -v popup="${popup_ms:--1}" -v show="${show_ms:--1}" \
    -v create="${create_ms:--1}" -v sizes="$sizes" '
    # At most goal: met, or how far off.
    function atMost(v, goal) { return v <= goal ? "met" : sprintf("NOT met: %.1f times the goal", v / goal) }
    function within(v, goal, unit) { return v <= goal ? "met" : sprintf("NOT met by %.1f %s", v - goal, unit) }
    $1 == "row" {
        key = $2 " " $3 " " $4
        host[key] = $5; server[key] = $6; all[key] = $7
        if ($2 == 300) rows[++n] = key
    }
    $1 == "floor" { fh[$2 " " $3] = $4; fs[$2 " " $3] = $5 }
    END {
        f = ("300 enum" in fh) ? sprintf("; floor %.4f", fh["300 enum"]) : ""
        g = ("300 enum" in fs) ? sprintf("; floor %.4f", fs["300 enum"]) : ""
        for (i = 1; i <= n; i++) {
            k = rows[i]; split(k, p, " ")
            printf "  %-9s %d at 300 windows: host %.4f/thread (%s%s), server %.4f/thread (%s%s)\n", p[2], p[3], host[k],
                atMost(host[k], 0.005), f, server[k], atMost(server[k], 0.005), g
        }
        if (("100 thread 1" in all) && ("3000 thread 1" in all)) {
            a = all["100 thread 1"]; b = all["3000 thread 1"]
            ratio = a > 0 ? b / a : 0
            verdict = (a > 0 && b <= 2 * a) ? "met" : sprintf("NOT met: %.1f times the cost at 100", ratio)
            printf "  one popup at 3000 windows: host %.4f against %.4f at 100, %.1f times (goal: at most 2: %s)\n",
                b, a, ratio, verdict
            if (("100 enum" in fh) && ("3000 enum" in fh) && fh["100 enum"] > 0)
                printf "    the floor: %.4f at 3000 against %.4f at 100, %.1f times\n", fh["3000 enum"], fh["100 enum"],
                    fh["3000 enum"] / fh["100 enum"]
        }
        if ("300 processes 4" in all)
            printf "  four processes: host %.4f in all (goal 0.02: %s%s)\n", all["300 processes 4"],
                atMost(all["300 processes 4"], 0.02), ("300 enum" in fh) ? sprintf("; floor %.4f", 4 * fh["300 enum"]) : ""
        if (queued >= 0)
            printf "  a queued notification: host %.4f (goal 0.005: %s%s)\n", queued, atMost(queued, 0.005), f
        if (per_update >= 0)
            printf "  a Progress update: %.3f ms of the host (goal 0.3 ms: %s)\n", per_update, within(per_update, 0.3, "ms")
        if (create >= 0) {
            printf "  Popup: %.1f ms of our own (goal: the pause + 25 = 125 ms: %s)\n", popup - create, within(popup - create, 125, "ms")
            printf "  Show: %.1f ms of our own (goal: 125 ms: %s)\n", show - create, within(show - create, 125, "ms")
        }
        while ((getline line < sizes) > 0) {
            split(line, s, " ")
            printf "  Nubelo.dll (%s), stripped: %d bytes (goal 450 KB: %s, and %s against 450,000 bytes)\n", s[1], s[2],
                s[2] <= 460800 ? "met" : sprintf("NOT met by %d bytes", s[2] - 460800),
                s[2] <= 450000 ? sprintf("%d under", 450000 - s[2]) : sprintf("%d over", s[2] - 450000)
        }
    }' "$results"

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
