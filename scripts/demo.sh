#!/usr/bin/env bash
# Builds Nubelo.dll, registers it in a private Wine prefix and shows a few
# popups: on your X display when DISPLAY is set, otherwise on a private
# Xvfb with a compositor, which blends the transparent one. A screenshot is
# written to build/demo/nubelo-demo.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh
source scripts/lib/configure.sh

bin=$root/build/mingw64
dll=$bin/src/component/Nubelo.dll
shot=$root/build/demo/nubelo-demo.png
log=$root/build/demo/build.log
mkdir -p "$(dirname "$shot")"

# The build's own output goes to its log; only a failure shows it.
echo "Building Nubelo.dll and the demo (the build's output: $log)"
if ! { nubelo_configure mingw64 && cmake --build --preset mingw64 -j "${NUBELO_JOBS:-4}"; } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "The build failed; its whole output is in $log" >&2
    exit 1
fi

source scripts/lib/wine_env.sh
nubelo_wine_setup "$root/build/wine/demo" use-user-display
if [ "$NUBELO_OWN_DISPLAY" -eq 1 ]; then
    echo "No DISPLAY: showing the popups on a private Xvfb ($DISPLAY)"
    nubelo_start_compositor
else
    echo "Showing the popups on $DISPLAY"
    echo "Transparency needs a compositor: without one (xcompmgr, or your desktop's own)"
    echo "the half-transparent popup shows opaque."
fi

"$WINE" regsvr32 /s "$(nubelo_winpath "$dll")"
"$WINE" "$bin/hosts/demo_host.exe" &
demo=$!
# Wait until all three have slid in, then take the picture.
"$WINE" "$bin/hosts/window_tool.exe" wait-shown 60 3 >/dev/null ||
    { echo "The demo's popups did not all show within 60 s" >&2; exit 1; }
import -window root "$shot"
echo "Screenshot: $shot"
echo "They close by themselves within 20 s (a click closes one at once)."
wait "$demo" || { echo "The demo did not end well (exit $?)" >&2; exit 1; }
echo "The popups have closed."
