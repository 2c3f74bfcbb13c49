# Sourced by the scripts: a private X server and a private Wine prefix.
#
#   nubelo_wine_setup PREFIX_DIR [use-user-display]
#       exports DISPLAY (own Xvfb unless asked to use the user's and one is
#       set), WINEPREFIX, WINELOADER, WINEDEBUG, WINEDLLOVERRIDES and WINE;
#       makes the prefix on first use and starts a persistent wineserver.
#       Waits while another run uses the same prefix (NUBELO_PREFIX_WAIT
#       seconds at most, an hour unless set).
#   nubelo_wine_teardown
#       stops what setup started. Installed as an EXIT trap by setup.

NUBELO_XVFB_PID=""
NUBELO_XCOMPMGR_PID=""
NUBELO_OWN_DISPLAY=0

nubelo_wine_loader() {
    # With the 32-bit loader installed, plain `wine` would pick it; the DLL
    # and the test programs are 64-bit.
    if [ -x /usr/lib/wine/wine64 ]; then
        echo /usr/lib/wine/wine64
    else
        command -v wine64 || command -v wine
    fi
}

nubelo_wineserver() {
    if [ -x /usr/lib/wine/wineserver64 ]; then
        echo /usr/lib/wine/wineserver64
    elif [ -x /usr/lib/wine/wineserver ]; then
        echo /usr/lib/wine/wineserver
    else
        command -v wineserver
    fi
}

# Starts Xvfb on a display number it picks itself (-displayfd), so parallel
# runs never collide.
nubelo_start_xvfb() {
    local numberfile
    numberfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
    NUBELO_XVFB_PID=$!
    local i
    for i in $(seq 1 200); do
        if [ -s "$numberfile" ]; then break; fi
        if ! kill -0 "$NUBELO_XVFB_PID" 2>/dev/null; then break; fi
        sleep 0.05
    done
    if [ ! -s "$numberfile" ]; then
        echo "Xvfb did not start" >&2
        rm -f "$numberfile"
        return 1
    fi
    export DISPLAY=":$(tr -d '[:space:]' <"$numberfile")"
    rm -f "$numberfile"
    NUBELO_OWN_DISPLAY=1
}

# A compositor draws layered windows blended (plain Xvfb draws them opaque).
nubelo_start_compositor() {
    if command -v xcompmgr >/dev/null; then
        xcompmgr >/dev/null 2>&1 &
        NUBELO_XCOMPMGR_PID=$!
    fi
}

# One run at a time per prefix. Runs sharing one would share its wineserver,
# its desktop and its registry: each would find the other's popups, the other's
# registration round trip would take away the classes its tests rely on, and
# the other's teardown would kill its programs. The lock is held by this shell
# and by what it starts, the wineserver among them, so it goes with the last.
nubelo_wine_lock() {
    local prefix=$1 wait=${NUBELO_PREFIX_WAIT:-3600}
    mkdir -p "$(dirname "$prefix")"
    exec {NUBELO_LOCK_FD}>"$prefix.lock"
    flock -n "$NUBELO_LOCK_FD" && return 0
    echo "Waiting for another run that uses the Wine prefix $prefix" >&2
    if ! flock -w "$wait" "$NUBELO_LOCK_FD"; then
        echo "The Wine prefix $prefix is still in use by another run after $wait s" >&2
        return 1
    fi
}

nubelo_wine_setup() {
    local prefix=$1 use_user_display=${2:-}
    nubelo_wine_lock "$prefix" || return 1
    if [ -n "$use_user_display" ] && [ -n "${DISPLAY:-}" ]; then
        NUBELO_OWN_DISPLAY=0
    else
        nubelo_start_xvfb
    fi
    trap nubelo_wine_teardown EXIT
    trap 'exit 130' INT TERM HUP

    export WINELOADER WINE WINEPREFIX
    WINELOADER=$(nubelo_wine_loader)
    WINE=$WINELOADER
    WINEPREFIX=$prefix
    export WINEDEBUG=-all
    # No Mono or Gecko installer dialogs, no menu entries on the host.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

    nubelo_wine_prefix
    nubelo_wine_fonts
    # A wineserver, or a service of the prefix, started later by a test would
    # inherit the test's output pipes and keep ctest waiting on them. Start
    # them all now, detached: the persistent wineserver, the services that
    # wineboot starts, and the desktop process and rpcss that the first
    # program touching the desktop starts.
    "$(nubelo_wineserver)" -p </dev/null >/dev/null 2>&1
    "$WINE" wineboot </dev/null >/dev/null 2>&1
    "$WINE" rundll32 user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1
}

# The kind of prefix this machine's Wine makes: "wow64" when the 32-bit Wine
# is installed (the prefix then gets the 32-bit system in syswow64 and runs
# 32-bit programs too), "win64" otherwise.
nubelo_wine_kind() {
    if [ -f /usr/lib/i386-linux-gnu/wine/i386-windows/kernel32.dll ] && [ -x /usr/lib/wine/wine ]; then
        echo wow64
    else
        echo win64
    fi
}

# Makes $WINEPREFIX unless it is complete and of the kind this machine's Wine
# makes. The marker, written once the prefix is complete, records its kind:
# a creation that was interrupted, or a prefix made before the 32-bit Wine
# was installed, is made again from scratch.
nubelo_wine_prefix() {
    local kind marker=$WINEPREFIX/.nubelo-ready
    kind=$(nubelo_wine_kind)
    if [ -f "$marker" ] && [ "$(cat "$marker")" = "$kind" ]; then
        return 0
    fi
    echo "Making the Wine prefix $WINEPREFIX ($kind)"
    "$(nubelo_wineserver)" -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    timeout 600 "$WINE" wineboot -i </dev/null >/dev/null 2>&1
    timeout 120 "$(nubelo_wineserver)" -w
    if [ "$kind" = wow64 ] && [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/regsvr32.exe" ]; then
        echo "The Wine prefix $WINEPREFIX has no 32-bit system" >&2
        return 1
    fi
    echo "$kind" >"$marker"
}

# Debian's Wine does not load the fonts it ships from its data folder, so a
# request for Tahoma (the popup's font) would get another face. Copies in the
# prefix's Fonts folder are found.
nubelo_wine_fonts() {
    local font fonts=$WINEPREFIX/drive_c/windows/Fonts
    for font in /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf; do
        if [ -f "$font" ] && [ -d "$fonts" ] && [ ! -f "$fonts/${font##*/}" ]; then
            cp "$font" "$fonts/"
        fi
    done
}

nubelo_wine_teardown() {
    if [ -n "${WINEPREFIX:-}" ]; then
        "$(nubelo_wineserver)" -k >/dev/null 2>&1 || true
    fi
    if [ -n "$NUBELO_XCOMPMGR_PID" ]; then
        kill "$NUBELO_XCOMPMGR_PID" 2>/dev/null || true
        wait "$NUBELO_XCOMPMGR_PID" 2>/dev/null || true
    fi
    if [ -n "$NUBELO_XVFB_PID" ]; then
        kill "$NUBELO_XVFB_PID" 2>/dev/null || true
        wait "$NUBELO_XVFB_PID" 2>/dev/null || true
    fi
}

# A Unix path as Wine's Z: drive sees it.
nubelo_winpath() {
    printf 'Z:%s' "$1" | tr / '\\'
}
