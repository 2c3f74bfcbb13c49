# Sourced by the scripts: configures a CMake preset.
#
#   nubelo_configure PRESET
#       A build folder keeps the compiler it was first configured with in its
#       cache, whatever the toolchain file says later. When the preset's
#       toolchain file has changed since the folder was configured, the folder
#       is configured afresh, so it builds with the compilers the file names.

nubelo_configure() {
    local preset=$1 root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    local cache="$root/build/$preset/CMakeCache.txt"
    local toolchain="$root/cmake/mingw-x86_64.cmake"
    case $preset in
        mingw32) toolchain="$root/cmake/mingw-i686.cmake" ;;
        mingw64) ;;
        *) toolchain="" ;;
    esac
    if [ -n "$toolchain" ] && [ -f "$cache" ] && [ "$toolchain" -nt "$cache" ]; then
        echo "The toolchain of $preset has changed: configuring build/$preset afresh"
        cmake --preset "$preset" --fresh
    else
        cmake --preset "$preset"
    fi
}
