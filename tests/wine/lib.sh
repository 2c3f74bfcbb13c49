# Shared by the Wine test scripts: run Windows programs, wait for conditions
# with a bound, check output lines.
set -euo pipefail

: "${WINEPREFIX:?run the Wine tests through scripts/test.sh (it sets up the X display and the prefix)}"
: "${DISPLAY:?run the Wine tests through scripts/test.sh}"
WINE=${WINELOADER:-/usr/lib/wine/wine64}
export WINEDEBUG=${WINEDEBUG:--all}

# The identity tag of a popup: the prefix, the creation time to the second,
# and five decimals of the second.
TAG_PATTERN='Quorvanta Popup [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{5}'

# The identifiers, as CMake read them from the IDL.
CLSID=${NUBELO_CLSID:?the identifiers come from the build (ctest sets them)}
IID=${NUBELO_IID:?the identifiers come from the build (ctest sets them)}
LIBID=${NUBELO_LIBID:?the identifiers come from the build (ctest sets them)}
# Nubelo.Notification's class, interface, events and type library.
NCLSID=${NUBELO_NOTIFICATION_CLSID:?the identifiers come from the build (ctest sets them)}
NIID=${NUBELO_NOTIFICATION_IID:?the identifiers come from the build (ctest sets them)}
NEVENTS=${NUBELO_NOTIFICATION_EVENTS_IID:?the identifiers come from the build (ctest sets them)}
NLIBID=${NUBELO_NOTIFICATION_LIBID:?the identifiers come from the build (ctest sets them)}

WORK=$(mktemp -d)
BACKGROUND=()

cleanup() {
    local pid
    for pid in "${BACKGROUND[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# start NAME COMMAND...: runs COMMAND in the background, output to $WORK/NAME.
start() {
    local name=$1
    shift
    : >"$WORK/$name"  # there before anyone reads it
    "$@" >"$WORK/$name" 2>&1 &
    BACKGROUND+=($!)
    eval "PID_$name=$!"
}

# finish NAME SECONDS: waits for the background NAME to end; fails if it does
# not end in time or ends with an error.
finish() {
    local name=$1 seconds=$2 pid
    eval "pid=\$PID_$name"
    local i
    for ((i = 0; i < seconds * 10; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        show "$name"
        fail "$name did not finish within $seconds s"
    fi
    if ! wait "$pid"; then
        show "$name"
        fail "$name failed"
    fi
}

# wait_line NAME REGEX SECONDS: waits until the output of NAME has the line.
wait_line() {
    local name=$1 regex=$2 seconds=$3 i
    for ((i = 0; i < seconds * 10; i++)); do
        tr -d '\r' <"$WORK/$name" | grep -qxE "$regex" && return 0
        sleep 0.1
    done
    show "$name"
    fail "no line '$regex' from $name within $seconds s"
}

show() {
    echo "--- output of $1:"
    tr -d '\r' <"$WORK/$1" || true
    echo "---"
}

# expect NAME REGEX WHAT: the output of NAME has a line matching REGEX.
expect() {
    if ! tr -d '\r' <"$WORK/$1" | grep -qxE "$2"; then
        show "$1"
        fail "$3"
    fi
    echo "ok - $3"
}

# run NAME COMMAND...: runs COMMAND to its end, output to $WORK/NAME.
run() {
    local name=$1
    shift
    if ! "$@" >"$WORK/$name" 2>&1; then
        show "$name"
        fail "$name failed"
    fi
}

# install_sdk DIR: installs the build (NUBELO_BUILD) and the 32-bit one beside
# it, when there is one (NUBELO_BUILD32), into DIR as `cmake --install` lays
# them out.
install_sdk() {
    local build
    for build in "${NUBELO_BUILD:?ctest names the build}" ${NUBELO_BUILD32:+"$NUBELO_BUILD32"}; do
        cmake --install "$build" --prefix "$1" >/dev/null || fail "cmake --install $build failed"
    done
}
