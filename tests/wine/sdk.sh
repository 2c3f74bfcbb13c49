# The SDK as `cmake --install` lays it out: a consumer project finds it with
# find_package(Nubelo), builds against Nubelo::Nubelo with a MinGW toolchain
# for each bitness installed, and runs registration-free from the files of
# Nubelo_RUNTIME_DIR. A prefix that is wrong, or a package that is not whole,
# stops the consumer's configuration with a message that says so.
source "$(dirname "$0")/lib.sh"
root=$NUBELO_TEST_DIR/../..
consumer=$NUBELO_TEST_DIR/consumer
sdk=$WORK/sdk
install_sdk "$sdk"

declare -A toolchain=([x64]=mingw-x86_64.cmake [x86]=mingw-i686.cmake)
declare -A loader=([x64]="$WINE" [x86]=/usr/lib/wine/wine)
# No pointer may rest where the popups stand: a timed notification's
# countdown would pause under it.
xdotool mousemove 0 0

# configure NAME FOLDER ARGS...: configures the consumer into $WORK/NAME;
# its output goes to $WORK/NAME.log.
configure() {
    local name=$1 folder=$2
    shift 2
    cmake -S "$consumer" -B "$WORK/$name" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/${toolchain[$folder]}" \
        "$@" >"$WORK/$name.log" 2>&1
}

built=0
for folder in x64 x86; do
    [ -d "$sdk/$folder" ] || continue
    [ "$folder" = x64 ] || [ -x "${loader[x86]}" ] || continue
    configure "consumer-$folder" "$folder" -DCMAKE_PREFIX_PATH="$sdk" ||
        { cat "$WORK/consumer-$folder.log"; fail "the $folder consumer does not configure"; }
    cmake --build "$WORK/consumer-$folder" >>"$WORK/consumer-$folder.log" 2>&1 ||
        { cat "$WORK/consumer-$folder.log"; fail "the $folder consumer does not build"; }
    echo "ok - an $folder consumer finds the installed Nubelo and builds against Nubelo::Nubelo"
    start "run_$folder" timeout 120 "${loader[$folder]}" "$WORK/consumer-$folder/consumer.exe"
    finish "run_$folder" 120
    expect "run_$folder" 'Notification AUTOCLOSE' "it creates Nubelo.Notification from the installed files"
    expect "run_$folder" 'Display AUTOCLOSE' "and Nubelo.Display"
    built=$((built + 1))
done
[ "$built" -gt 0 ] || fail "no bitness of the SDK was built"

# A tree that lacks a file the package needs: a copy without one header.
cp -r "$sdk" "$WORK/partial"
rm "$WORK/partial/include/nubelo_notification.h"

# NAME|ARGS|what CMake must say
bad_cases=(
    "nowhere|-DCMAKE_PREFIX_PATH=$WORK/nowhere|Could not find a package configuration file provided by \"Nubelo\""
    "wrong-dir|-DNubelo_DIR=$WORK/sdk/include|Could not find a package configuration file provided by \"Nubelo\""
    "partial|-DCMAKE_PREFIX_PATH=$WORK/partial|incomplete for x64 programs: include/nubelo_notification.h missing"
)
for case in "${bad_cases[@]}"; do
    IFS='|' read -r name arg message <<<"$case"
    if configure "$name" x64 "$arg"; then
        fail "the consumer configured with $arg"
    fi
    tr '\n' ' ' <"$WORK/$name.log" | tr -s ' ' | grep -qF "$message" ||
        { cat "$WORK/$name.log"; fail "with $arg CMake did not say: $message"; }
    echo "ok - with $arg the consumer's configuration stops: $message"
done
