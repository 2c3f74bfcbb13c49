#!/usr/bin/env bash
# Builds the release bundle build/release/nubelo-<version>.zip: the README
# and, for each bitness built, Nubelo.dll, its assembly manifest, the type
# library, nubelo-popup.exe and a host manifest. The 64-bit build is always
# made; the 32-bit one goes in when it has been set up (build/mingw32).
# The programs ship stripped; their symbols go beside the bundle, into
# build/release/nubelo-<version>-symbols.zip (<file>.debug, which the
# stripped file names through its debug link, for gdb and the like).
# Prints the contents of both and their sizes, and each stripped DLL's size
# against the goal of 450 KB.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${NUBELO_JOBS:-4}

bash scripts/setup.sh

version=$(sed -n 's/^project(Nubelo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "No project version in CMakeLists.txt" >&2; exit 1; }
name=nubelo-$version
release=build/release
stage=$release/stage/$name
symbols=$release/stage/$name-symbols
files=(Nubelo.dll Nubelo.Component.manifest Nubelo.tlb NubeloNotification.tlb nubelo-popup.exe nubelo-host.exe.manifest)

# split_symbols TRIPLET FILE DEBUGDIR: moves FILE's symbols and debugging
# information into DEBUGDIR/FILE.debug and leaves FILE stripped, linked to it.
split_symbols() {
    local triplet=$1 file=$2 debug
    debug=$(realpath "$3")/$(basename "$2").debug
    "$triplet-objcopy" --only-keep-debug "$file" "$debug"
    "$triplet-strip" --strip-all "$file"
    "$triplet-objcopy" --add-gnu-debuglink="$debug" "$file"
}

# stage_build PRESET FOLDER TRIPLET: builds PRESET and copies what ships into
# FOLDER, its programs stripped and their symbols set aside.
stage_build() {
    local preset=$1 folder=$2 triplet=$3 file
    echo "== Building $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    mkdir -p "$stage/$folder" "$symbols/$folder"
    for file in "${files[@]}"; do
        cp "build/$preset/dist/$file" "$stage/$folder/" ||
            { echo "build/$preset/dist/$file is missing" >&2; exit 1; }
        case $file in
        *.dll | *.exe) split_symbols "$triplet" "$stage/$folder/$file" "$symbols/$folder" ;;
        esac
    done
    local size verdict=met
    size=$(stat -c %s "$stage/$folder/Nubelo.dll")
    [ "$size" -le $((450 * 1024)) ] || verdict="missed by $((size - 450 * 1024)) bytes"
    sizes+=("Nubelo.dll ($folder), stripped: $size bytes; goal at most 450 KB ($((450 * 1024)) bytes): $verdict")
}
sizes=()

rm -rf "$release/stage" "$release/$name.zip" "$release/$name-symbols.zip"
stage_build mingw64 x64 x86_64-w64-mingw32
if [ -d build/mingw32 ]; then
    stage_build mingw32 x86 i686-w64-mingw32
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

(cd "$release/stage" && zip -q -X -r "../$name.zip" "$name" && zip -q -X -r "../$name-symbols.zip" "$name-symbols")
rm -rf "$release/stage"
for zip in "$release/$name.zip" "$release/$name-symbols.zip"; do
    echo "== $zip"
    unzip -l "$zip"
done
printf '%s\n' "${sizes[@]}"
