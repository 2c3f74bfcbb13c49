#!/usr/bin/env bash
# Installs what building, testing and demonstrating Nubelo needs on Debian 12.
# Safe to run again: when everything is present it returns at once.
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
    zip unzip                                              # the release bundle
)
# The 32-bit build and its programs under Wine's WoW64: the i686 compiler, the
# 32-bit loader and the X libraries it loads at run time.
packages_i386=(
    g++-mingw-w64-i686-win32 wine32:i386
    libxrender1:i386 libxcomposite1:i386 libxcursor1:i386 libxfixes3:i386
    libxi6:i386 libxinerama1:i386 libxrandr2:i386 libxxf86vm1:i386
)

missing=()
for package in "${packages[@]}" "${packages_i386[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
if ! { dpkg --print-architecture; dpkg --print-foreign-architectures; } | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
