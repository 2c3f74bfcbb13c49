#!/usr/bin/env bash
# Builds Nubelo.dll, registers it in a private Wine prefix and shows a few
# popups: on your X display when DISPLAY is set, otherwise on a private
# Xvfb. A screenshot is written to build/demo/nubelo-demo.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh
source scripts/lib/configure.sh
nubelo_configure mingw64
cmake --build --preset mingw64 -j "${NUBELO_JOBS:-4}"

bin=$root/build/mingw64
dll=$bin/src/component/Nubelo.dll
shot=$root/build/demo/nubelo-demo.png
mkdir -p "$(dirname "$shot")"

source scripts/lib/wine_env.sh
nubelo_wine_setup "$root/build/wine/demo" use-user-display
if [ "$NUBELO_OWN_DISPLAY" -eq 1 ]; then
    echo "No DISPLAY: showing the popups on a private Xvfb ($DISPLAY)"
    nubelo_start_compositor
else
    echo "Showing the popups on $DISPLAY"
fi

"$WINE" regsvr32 /s "$(nubelo_winpath "$dll")"
"$WINE" "$bin/hosts/demo_host.exe" &
demo=$!
# Wait until all three have slid in, then take the picture.
"$WINE" "$bin/hosts/window_tool.exe" wait-shown 60 3 >/dev/null
import -window root "$shot"
echo "Screenshot: $shot"
wait "$demo"
echo "The popups have closed."
