#!/usr/bin/env bash
# Installs what building, testing, demonstrating and bundling Nubelo needs on
# Debian 12: every tool that a script or test calls. Safe to run again: when
# everything is present it returns at once. Stale package lists are refreshed
# and the installation tried once more; what still fails is named.
set -euo pipefail

packages=(
    cmake make g++ libgtest-dev libgmock-dev              # native build and tests
    clang libclang-rt-14-dev                               # the fuzz targets (libFuzzer, sanitizers)
    zlib1g-dev                                             # the artwork's PNG images
    mingw-w64 g++-mingw-w64-x86-64-win32 mingw-w64-tools   # the cross build, widl
    wine wine64 libwine-dev fonts-wine                     # running it; oaidl.idl
    libxrender1 libxcomposite1 libxcursor1 libxfixes3      # X features Wine loads at run time
    libxi6 libxinerama1 libxrandr2 libxxf86vm1
    xvfb xauth x11-utils x11-apps x11-xserver-utils        # a private X display
    xdotool xcompmgr imagemagick                           # real clicks, blending, screenshots
    fonts-wqy-microhei fonts-symbola                       # CJK, symbols and emoji for the text tests
    python3                                                # the README's examples test
    zip unzip                                              # the release bundle
)
# The 32-bit build and its programs under Wine's WoW64: the i686 compiler, the
# 32-bit loader and the X libraries it loads at run time.
packages_i386=(
    g++-mingw-w64-i686-win32 wine32:i386
    libxrender1:i386 libxcomposite1:i386 libxcursor1:i386 libxfixes3:i386
    libxi6:i386 libxinerama1:i386 libxrandr2:i386 libxxf86vm1:i386
)

# Prints the packages of the lists above that are not installed.
missing_packages() {
    local package
    for package in "${packages[@]}" "${packages_i386[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            echo "$package"
        fi
    done
}

mapfile -t missing < <(missing_packages)
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

fail() {
    echo "setup.sh: $*" >&2
    exit 1
}

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null ||
        fail "these packages are missing and installing them needs root or sudo: ${missing[*]}"
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
apt_get() {
    "${sudo[@]}" apt-get -y -o Dpkg::Use-Pty=0 "$@" </dev/null
}

echo "Installing: ${missing[*]}"
if ! { dpkg --print-architecture; dpkg --print-foreign-architectures; } | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386 || fail "dpkg --add-architecture i386 failed"
fi
# Lists that predate a new architecture, or that have gone stale since the
# archive moved on, make the installation fail: refresh them and try again.
for attempt in 1 2; do
    apt_get update || echo "setup.sh: apt-get update failed (attempt $attempt)" >&2
    if apt_get install --no-install-recommends "${missing[@]}"; then
        break
    fi
    echo "setup.sh: apt-get install failed (attempt $attempt)" >&2
done

mapfile -t missing < <(missing_packages)
if [ ${#missing[@]} -ne 0 ]; then
    fail "these packages could not be installed: ${missing[*]} (see apt-get's messages above; check /etc/apt/sources.list and the network)"
fi
echo "Everything is installed."
