set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NUBELO_TRIPLET x86_64-w64-mingw32)
# The win32-threads compiler: its runtime threads through Win32 alone. The
# posix-threads one links winpthreads into the DLL, whose TLS index and
# record of the loading thread no unload frees: every load would keep them,
# and once the process's TLS indexes are used up the DLL no longer loads.
# (It lacks std::thread and std::mutex, which no code for Windows uses.)
set(CMAKE_C_COMPILER ${NUBELO_TRIPLET}-gcc-win32)
set(CMAKE_CXX_COMPILER ${NUBELO_TRIPLET}-g++-win32)
set(CMAKE_RC_COMPILER ${NUBELO_TRIPLET}-windres)
set(NUBELO_WIDL ${NUBELO_TRIPLET}-widl)
set(NUBELO_WIDL_FLAGS -m64)
set(NUBELO_WINE_LIBDIR /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
set(CMAKE_FIND_ROOT_PATH /usr/${NUBELO_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Windows test programs run under Wine's 64-bit loader (plain `wine` starts
# the 32-bit one once wine32 is installed).
if(EXISTS /usr/lib/wine/wine64)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR wine64)
endif()
