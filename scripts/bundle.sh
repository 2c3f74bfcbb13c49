#!/usr/bin/env bash
# Builds the release bundle build/release/nubelo-<version>.zip, both
# bitnesses always (whatever is not built yet is built): the SDK as
# `cmake --install` lays it out (x64/ and x86/ with Nubelo.dll, its assembly
# manifest, the type libraries, nubelo-popup.exe and a host manifest;
# include/ with the headers and GUID definitions; lib/cmake/Nubelo/ with the
# CMake package), the licence, a short README of its own, and the project's
# README as MANUAL.md with the pictures it shows.
# The programs ship stripped; their symbols go beside the bundle, into
# build/release/nubelo-<version>-symbols.zip (<file>.debug, which the
# stripped file names through its debug link, for gdb and the like).
# Prints the contents of both and their sizes, and each stripped DLL's size
# against the goal of 450 KB.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${NUBELO_JOBS:-4}

bash scripts/setup.sh
source scripts/lib/configure.sh

version=$(sed -n 's/^project(Nubelo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "No project version in CMakeLists.txt" >&2; exit 1; }
name=nubelo-$version
release=build/release
stage=$release/stage/$name
symbols=$release/stage/$name-symbols

# split_symbols TRIPLET FILE DEBUGDIR: moves FILE's symbols and debugging
# information into DEBUGDIR/FILE.debug and leaves FILE stripped, linked to it.
split_symbols() {
    local triplet=$1 file=$2 debug
    debug=$(realpath "$3")/$(basename "$2").debug
    "$triplet-objcopy" --only-keep-debug "$file" "$debug"
    "$triplet-strip" --strip-all "$file"
    "$triplet-objcopy" --add-gnu-debuglink="$debug" "$file"
}

# stage_build PRESET FOLDER TRIPLET: builds PRESET, installs it into the
# stage and sets the symbols of its programs (in FOLDER) aside.
stage_build() {
    local preset=$1 folder=$2 triplet=$3 file
    echo "== Building $preset"
    nubelo_configure "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    cmake --install "build/$preset" --prefix "$stage" >/dev/null
    mkdir -p "$symbols/$folder"
    for file in "$stage/$folder"/*.dll "$stage/$folder"/*.exe; do
        split_symbols "$triplet" "$file" "$symbols/$folder"
    done
    local size verdict=met
    size=$(stat -c %s "$stage/$folder/Nubelo.dll")
    [ "$size" -le $((450 * 1024)) ] || verdict="missed by $((size - 450 * 1024)) bytes"
    sizes+=("Nubelo.dll ($folder), stripped: $size bytes; goal at most 450 KB ($((450 * 1024)) bytes): $verdict")
}
sizes=()

rm -rf "$release/stage" "$release/$name.zip" "$release/$name-symbols.zip"
# The 32-bit build first, as scripts/test.sh has it: the 64-bit build's
# configuration then knows it is there.
stage_build mingw32 x86 i686-w64-mingw32
stage_build mingw64 x64 x86_64-w64-mingw32

cp LICENSE "$stage/"
sed "s/@VERSION@/$version/g" docs/bundle/README.md >"$stage/README.md"
# The project's README, as the manual, and the pictures it shows.
cp README.md "$stage/MANUAL.md"
{ grep -o '](docs/[^)]*)' README.md || true; } | sed 's/^](//; s/)$//' | sort -u | while read -r picture; do
    mkdir -p "$stage/$(dirname "$picture")"
    cp "$picture" "$stage/$picture"
done

(cd "$release/stage" && zip -q -X -r "../$name.zip" "$name" && zip -q -X -r "../$name-symbols.zip" "$name-symbols")
rm -rf "$release/stage"
for zip in "$release/$name.zip" "$release/$name-symbols.zip"; do
    echo "== $zip"
    unzip -l "$zip"
done
printf '%s\n' "${sizes[@]}"
