#!/usr/bin/env bash
# Builds the release bundle build/release/nubelo-<version>.zip: the README
# and, for each bitness built, Nubelo.dll, its assembly manifest, the type
# library, nubelo-popup.exe and a host manifest. The 64-bit build is always
# made; the 32-bit one goes in when it has been set up (build/mingw32).
# Prints the bundle's contents and their sizes.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${NUBELO_JOBS:-4}

bash scripts/setup.sh

version=$(sed -n 's/^project(Nubelo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "No project version in CMakeLists.txt" >&2; exit 1; }
name=nubelo-$version
release=build/release
stage=$release/stage/$name
files=(Nubelo.dll Nubelo.Component.manifest Nubelo.tlb NubeloNotification.tlb nubelo-popup.exe nubelo-host.exe.manifest)

# stage_build PRESET FOLDER: builds PRESET and copies what ships into FOLDER.
stage_build() {
    local preset=$1 folder=$2 file
    echo "== Building $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    mkdir -p "$stage/$folder"
    for file in "${files[@]}"; do
        cp "build/$preset/dist/$file" "$stage/$folder/" ||
            { echo "build/$preset/dist/$file is missing" >&2; exit 1; }
    done
}

rm -rf "$release/stage" "$release/$name.zip"
stage_build mingw64 x64
if [ -d build/mingw32 ]; then
    stage_build mingw32 x86
    echo "The bundle holds the 32-bit (x86) and 64-bit (x64) files."
else
    echo "No 32-bit build in build/mingw32: the bundle holds the 64-bit (x64) files only."
fi

# The README and the pictures it shows.
cp README.md "$stage/"
{ grep -o '](docs/[^)]*)' README.md || true; } | sed 's/^](//; s/)$//' | sort -u | while read -r picture; do
    mkdir -p "$stage/$(dirname "$picture")"
    cp "$picture" "$stage/$picture"
done

(cd "$release/stage" && zip -q -X -r "../$name.zip" "$name")
rm -rf "$release/stage"
echo "== $release/$name.zip"
unzip -l "$release/$name.zip"
