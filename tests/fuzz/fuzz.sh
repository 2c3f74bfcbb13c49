#!/usr/bin/env bash
# One fuzz target's run in the test command: bounded in time, seeded, from
# the starting inputs into a fresh working corpus. It prints one line with
# the seed and the counts, and on a failure the input and how to replay it.
#
#   fuzz.sh NAME PROGRAM SEED-FOLDER WORK-FOLDER
#   NUBELO_FUZZ_SEED     the seed (default 15): the same seed runs the same inputs
#   NUBELO_FUZZ_SECONDS  how long (default 20; the test command allows up to 30)
set -uo pipefail
name=$1 program=$2 seeds=$3 work=$4
seed=${NUBELO_FUZZ_SEED:-15}
seconds=${NUBELO_FUZZ_SECONDS:-20}
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
log=$work/log
status=0
"$program" -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
    "$work/corpus" "$seeds" >"$log" 2>&1 || status=$?
runs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 runs in \2 s/p' "$log" | tail -n 1)
inputs=$(find "$work/corpus" -type f | wc -l)
if [ "$status" -ne 0 ] || [ -z "$runs" ]; then
    tail -n 40 "$log"
    echo "fuzz $name: FAILED (exit $status) with seed $seed after ${runs:-an unknown number of runs}"
    for input in "$work"/artifacts/*; do
        [ -f "$input" ] && echo "fuzz $name: replay with: $program $input"
    done
    exit 1
fi
echo "fuzz $name: seed $seed, $runs, $inputs new inputs; again with NUBELO_FUZZ_SEED=$seed NUBELO_FUZZ_SECONDS=$seconds"
