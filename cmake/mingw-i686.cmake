set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(NUBELO_TRIPLET i686-w64-mingw32)
# The win32-threads compiler: its runtime threads through Win32 alone. The
# posix-threads one links winpthreads into the DLL, whose TLS index and
# record of the loading thread no unload frees: every load would keep them,
# and once the process's TLS indexes are used up the DLL no longer loads.
# (It lacks std::thread and std::mutex, which no code for Windows uses.)
set(CMAKE_C_COMPILER ${NUBELO_TRIPLET}-gcc-win32)
set(CMAKE_CXX_COMPILER ${NUBELO_TRIPLET}-g++-win32)
set(CMAKE_RC_COMPILER ${NUBELO_TRIPLET}-windres)
set(NUBELO_WIDL ${NUBELO_TRIPLET}-widl)
set(NUBELO_WIDL_FLAGS -m32)
# stdole2.tlb for the type library's importlib; only the types it names are
# read, so the 64-bit copy serves when the 32-bit Wine is not installed.
if(EXISTS /usr/lib/i386-linux-gnu/wine/i386-windows/stdole2.tlb)
  set(NUBELO_WINE_LIBDIR /usr/lib/i386-linux-gnu/wine/i386-windows)
else()
  set(NUBELO_WINE_LIBDIR /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
endif()
# SSE2 arithmetic: x87 code rounds single-precision values unreliably, and the
# column's formulas must give the same results in every process and bitness.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_FIND_ROOT_PATH /usr/${NUBELO_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# 32-bit Windows programs run under Wine's 32-bit loader (wine32).
if(EXISTS /usr/lib/wine/wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR wine)
endif()
# The .def file names the entry points undecorated; their stdcall symbols
# carry the argument size, which the linker resolves.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--enable-stdcall-fixup")
