#!/usr/bin/env bash
# Runs every test: the native tests against the simulated desktop, then the
# DLL's end-to-end tests under Wine on a private X display and Wine prefix,
# the 32-bit DLL's beside the 64-bit one's (a WoW64 prefix).
# Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${NUBELO_JOBS:-4}

bash scripts/setup.sh
source scripts/lib/configure.sh

# The seed and counts of every fuzzing run in a build's last test run, so
# that a failure can be replayed: each such run prints a line "fuzz ...".
nubelo_fuzz_summary() {
    local log=$1/Testing/Temporary/LastTest.log
    [ -f "$log" ] && grep -a '^fuzz ' "$log" || true
}

echo "== Native build and tests"
cmake --preset native
cmake --build --preset native -j "$jobs"
native_status=0
ctest --preset native -j "$jobs" || native_status=$?

# The parsers of outside input under libFuzzer, each for a bounded time.
echo "== Fuzz targets"
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
fuzz_status=0
ctest --preset fuzz -j "$jobs" || fuzz_status=$?
nubelo_fuzz_summary build/fuzz

# The 32-bit build first: the 64-bit build's tests include the WoW64 ones,
# which use its files, when it is there.
echo "== MinGW-w64 builds, 32-bit and 64-bit"
nubelo_configure mingw32
cmake --build --preset mingw32 -j "$jobs"
nubelo_configure mingw64
cmake --build --preset mingw64 -j "$jobs"

echo "== Tests under Wine"
source scripts/lib/wine_env.sh
nubelo_wine_setup "$root/build/wine/test"
wine_status=0
ctest --preset mingw64 || wine_status=$?
nubelo_fuzz_summary build/mingw64

if [ "$native_status" -ne 0 ] || [ "$fuzz_status" -ne 0 ] || [ "$wine_status" -ne 0 ]; then
    echo "FAILED: native tests exit $native_status, fuzz targets exit $fuzz_status, Wine tests exit $wine_status"
    exit 1
fi
echo "All tests passed."
