#!/usr/bin/env bash
# What the column costs under Wine, with Nubelo.dll as built, beside a
# reference measured in the same run, and whether it meets its goals.
#
# Rows, each measured for SECONDS once the column has settled:
#   - scale: one popup among 0, 100, 300, 1000 and 3000 hidden top-level
#     windows of another process;
#   - among 300 such windows: 1, 2 and 4 popups shown by one thread, and 2, 4
#     and 8 processes with one popup each (1 process is the scale row);
# each printing, for ours and for the reference,
#   walks/s    walks of the desktop by all popups (each reads every window's title)
#   looks/s    cheap looks (one list of handles, a few titles)
#   moves/s    moves of popups, by any process, in the settled column
#   host       CPU seconds per second of the host processes together
#   server     CPU seconds per second of the wineserver above its idle with
#              the same windows (it answers every title read of a window of
#              another process)
# where the reference, hosts/reference_column.cpp, is a plain program that
# makes the re-stacks of the plain rule: each standing popup walks every
# 100 ms with two title reads per window and moves every popup, for the same
# windows in the same processes; and the ratio reference / ours.
# Then, among 300 windows:
#   - one notification waiting for room while four popups stand (the host's
#     CPU, and the server's above the four popups alone);
#   - one notification whose Progress changes 50 times a second (the host's
#     CPU per update above the same notification standing still);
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
#   bash bench/wine_column_bench.sh [SECONDS]   (measured per row, default 5)
#
# Our rows are measured from NUBELO_BENCH_WARMUP seconds (default 11) after
# the column has settled: the steady state, once each thread has known the
# other windows for 10 s. A run takes some seven minutes. NUBELO_BENCH_MEMORY=auto adds the working
# set over 1000 timed popups (hosts/memory_host.cpp, each closing by itself
# after a second: some 25 minutes; goal within 256 KB), =settled the same
# with each closed by WM_CLOSE once it has slid in (some 7 minutes).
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
warmup=${NUBELO_BENCH_WARMUP:-11}
memory=${NUBELO_BENCH_MEMORY:-skip}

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

row_pids=()  # the hosts of the row being measured
host=("$WINE" "$build/hosts/column_host.exe")
probe=("$WINE" "$build/hosts/column_probe.exe")
reference=("$WINE" "$build/hosts/reference_column.exe")
bench_host=("$WINE" "$build/hosts/bench_host.exe")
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
    local before
    before=$(server_ticks)
    sleep "$seconds"
    idle=$(awk -v t=$(($(server_ticks) - before)) -v hz="$clock_ticks" -v s="$seconds" \
        'BEGIN { printf "%.4f", t / hz / s }')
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
    cat "$@" </dev/null | tr -d '\r' | awk -v server=$((server1 - server0)) -v ticks=$((hosts1 - hosts0)) \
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

# ours MODE N: our popups, settled, measured. With more processes than the
# column holds, the processes beyond its four popups each have a
# notification waiting for room.
ours() {
    local mode=$1 n=$2 k event="nubelo-bench-ours-$1-$2"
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
            "${bench_host[@]}" queued "$event" "$seconds" >"$work/w$k" 2>&1 &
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

# row MODE N: ours and the reference for one row, among the clutter that
# stands; prints the row and keeps its figures for the goals.
row() {
    local mode=$1 n=$2
    # In this shell, not a subshell: the hosts' pids must reach stop_all.
    ours "$mode" "$n" >"$work/ours"
    reference "$mode" "$n" >"$work/reference"
    read -r ow ol om oc oms ot ocs <"$work/ours"
    read -r rw rl rm rc rms rt rcs <"$work/reference"
    awk -v others="$others" -v mode="$mode" -v n="$n" -v hz="$clock_ticks" -v idle="$idle" -v results="$results" \
        -v ow="$ow" -v ol="$ol" -v om="$om" -v oc="$oc" -v oms="$oms" -v ot="$ot" -v ocs="$ocs" \
        -v rw="$rw" -v rm="$rm" -v rc="$rc" -v rms="$rms" -v rt="$rt" -v rcs="$rcs" '
        function above(v) { return v > idle ? v - idle : 0 }
        # A count per second over the span the host kept itself; -1 without one.
        function rate(count, ms) { return ms > 0 ? count * 1000 / ms : -1 }
        BEGIN {
            os = oms / 1000; rs = rms / 1000
            oh = oc / 1000 / os; osv = above(ot / hz / os)
            rh = rc / 1000 / rs; rsv = above(rt / hz / rs)
            printf "%6d %-9s %2d | %8.1f %8.1f %8.1f %8.4f %8.4f | %8.1f %8.1f %8.4f %8.4f | %7.1f %7.1f\n", others,
                mode, n, rate(ow, ocs), rate(ol - ow, ocs), rate(om, ocs), oh, osv, rate(rw, rcs), rate(rm, rcs),
                rh, rsv, (oh > 0 ? rh / oh : 0), (osv > 0 ? rsv / osv : 0)
            # For the goals: walking threads, and the figures per thread.
            threads = mode == "thread" ? 1 : n
            printf "%d %s %d %.4f %.4f %.4f %.4f %.4f %.4f\n", others, mode, n, oh / threads, osv / threads, oh,
                (oh > 0 ? rh / oh : 0), (osv > 0 ? rsv / osv : 0), osv >> results
        }'
}

# median FILE KEY: the median of "KEY i US=n" lines of calls 2 and later, in
# milliseconds (the first call of a process also loads the module and makes
# its first window class); -1 without any.
median() {
    tr -d '\r' <"$1" | awk -v key="$2" '$1 == key && $2 >= 2 { split($3, kv, "="); print kv[2] / 1000 }' |
        sort -n | awk '{ v[NR] = $1 } END { printf "%.1f\n", NR ? v[int((NR + 1) / 2)] : -1 }'
}

results=$work/results
: >"$results"
table_header() {
    printf "%6s %-9s %2s | %8s %8s %8s %8s %8s | %8s %8s %8s %8s | %7s %7s\n" others mode n walks/s looks/s moves/s \
        host server walks/s moves/s host server "host x" "server x"
    printf "%-19s | %-44s | %-35s | %s\n" "" "ours" "reference (the plain rule)" "reference / ours"
}

echo "Settled column under Wine, $seconds s a row (ours from $warmup s after it settled);" \
    "server CPU above its idle with the same windows"
table_header
clutter 300
idle300=$idle
for r in "thread 1" "thread 2" "thread 4" "processes 2" "processes 4" "processes 8"; do
    row $r
done

# One notification waiting for room while four popups stand.
event=nubelo-bench-queued
: >"$work/q4"
"${host[@]}" --count 4 --every 400 --time 0 --header Full >"$work/q4" 2>&1 &
pids+=($!)
settle column 4
row_pids=()
measure nubelo-bench-queued-base >"$work/queued-base"
: >"$work/q"
"${bench_host[@]}" queued "$event" "$seconds" >"$work/q" 2>&1 &
pids+=($!) row_pids=($!)
wait_for "$work/q" '^READY' 60
sleep "$warmup"
measure "$event" >"$work/queued"
has_line "$work/q" '^MEASURE ' 60 || true
read -r _ _ _ qc qms qt _ <"$work/queued"
read -r _ _ _ _ bms bt _ <"$work/queued-base"
queued_state=$(tr -d '\r' <"$work/q" | sed -n 's/^STATE //p')
queued=$(awk -v c="$qc" -v ms="$qms" 'BEGIN { printf "%.4f", c / ms }')
queued_server=$(awk -v t="$qt" -v ms="$qms" -v bt="$bt" -v bms="$bms" -v hz="$clock_ticks" \
    'BEGIN { v = t / hz / (ms / 1000) - bt / hz / (bms / 1000); printf "%.4f", (v > 0 ? v : 0) }')
has_line "$work/q" '^DONE' 60 || true
close_line='^CLOSEDBY=' close_column "$work/q4"

# One notification whose bar moves 50 times a second.
event=nubelo-bench-progress
: >"$work/p"
"${bench_host[@]}" progress 50 "$event" "$seconds" >"$work/p" 2>&1 &
pids+=($!)
wait_for "$work/p" '^READY' 60
"${probe[@]}" signal "$event" >/dev/null
wait_for "$work/p" '^MEASURE ' $((seconds * 2 + 60))
progress=$(tr -d '\r' <"$work/p" | awk '
    { for (i = 2; i <= NF; i++) { split($i, kv, "="); f[$1, kv[1]] = kv[2] } }
    END {
        updates = f["MEASURE", "UPDATES"]
        if (!updates || !f["IDLE", "MS"]) { print "-1 0"; exit }
        extra = f["MEASURE", "CPU-MS"] - f["IDLE", "CPU-MS"] * f["MEASURE", "MS"] / f["IDLE", "MS"]
        printf "%.3f %d\n", (extra > 0 ? extra : 0) / updates, updates / (f["MEASURE", "MS"] / 1000)
    }')
read -r per_update update_rate <<<"$progress"
wait_for "$work/p" '^DONE' 60

# How long Popup and Show take to return, with the plain program's figures.
"${bench_host[@]}" popup 9 1500 >"$work/lat-popup" 2>&1 || true
"${bench_host[@]}" show 9 1500 >"$work/lat-show" 2>&1 || true
"${bench_host[@]}" create 9 300 >"$work/lat-create" 2>&1 || true
popup_ms=$(median "$work/lat-popup" CALL)
show_ms=$(median "$work/lat-show" CALL)
create_ms=$(median "$work/lat-create" CREATE)
walk_ms=$(median "$work/lat-create" WALK)
setpos_ms=$(median "$work/lat-create" SETPOS)

# The scale: one popup among other numbers of windows.
for count in 0 100 1000 3000; do
    clutter "$count"
    row thread 1
done
clutter 0

echo
echo "Among 300 windows:"
printf "  a queued notification (%s): host %.4f CPU-s/s, server %+.4f above the four popups standing\n" \
    "${queued_state:-no state}" "$queued" "$queued_server"
printf "  Progress at %d updates a second: %.3f ms of the host per update, above the notification standing still\n" \
    "$update_rate" "$per_update"
awk -v p="$popup_ms" -v s="$show_ms" -v c="$create_ms" -v w="$walk_ms" -v sp="$setpos_ms" 'BEGIN {
    printf "  Popup (modeless) returned in %.1f ms, Show in %.1f ms (medians of calls 2 to 9)\n", p, s
    printf "    of which the load'"'"'s pause: 100 ms; the plain CreateWindowExW of such a window here: %.1f ms;\n", c
    printf "    our own time: Popup %.1f ms, Show %.1f ms, so %.1f and %.1f ms beyond the pause\n", p - c, s - c, p - c - 100, s - c - 100
    printf "    (a plain walk reading every title here: %.1f ms; one SetWindowPos of a hidden window: %.2f ms)\n", w, sp
}'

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
echo "Goals"
awk -v queued="$queued" -v per_update="$per_update" -v popup="$popup_ms" -v show="$show_ms" -v create="$create_ms" \
    -v sizes="$sizes" '
    # At most goal: met, or how far off.
    function atMost(v, goal) { return v <= goal ? "met" : sprintf("NOT met: %.1f times the goal", v / goal) }
    function within(v, goal, unit) { return v <= goal ? "met" : sprintf("NOT met by %.1f %s", v - goal, unit) }
    {
        key = $1 " " $2 " " $3
        host[key] = $4; server[key] = $5; all[key] = $6
        if ($1 == 300) rows[++n] = key
    }
    END {
        for (i = 1; i <= n; i++) {
            k = rows[i]; split(k, f, " ")
            printf "  %-9s %d at 300 windows: host %.4f/thread (%s), server %.4f/thread (%s)\n", f[2], f[3], host[k],
                atMost(host[k], 0.005), server[k], atMost(server[k], 0.005)
        }
        if (("100 thread 1" in all) && ("3000 thread 1" in all)) {
            a = all["100 thread 1"]; b = all["3000 thread 1"]
            ratio = a > 0 ? b / a : 0
            verdict = (a > 0 && b <= 2 * a) ? "met" : sprintf("NOT met: %.1f times the cost at 100", ratio)
            printf "  one popup at 3000 windows: host %.4f against %.4f at 100, %.1f times (goal: at most 2: %s)\n",
                b, a, ratio, verdict
        }
        if ("300 processes 4" in all)
            printf "  four processes: host %.4f in all (goal 0.02: %s)\n", all["300 processes 4"], atMost(all["300 processes 4"], 0.02)
        printf "  a queued notification: host %.4f (goal 0.005: %s)\n", queued, atMost(queued, 0.005)
        if (per_update >= 0)
            printf "  a Progress update: %.3f ms of the host (goal 0.3 ms: %s)\n", per_update, within(per_update, 0.3, "ms")
        if (create >= 0) {
            printf "  Popup: %.1f ms of our own (goal: the pause + 25 = 125 ms: %s)\n", popup - create, within(popup - create, 125, "ms")
            printf "  Show: %.1f ms of our own (goal: 125 ms: %s)\n", show - create, within(show - create, 125, "ms")
        }
        while ((getline line < sizes) > 0) {
            split(line, s, " ")
            printf "  Nubelo.dll (%s), stripped: %d bytes (goal 460800, 450 KB: %s)\n", s[1], s[2],
                s[2] <= 460800 ? "met" : sprintf("NOT met by %d bytes", s[2] - 460800)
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
