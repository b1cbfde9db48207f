# Cross build for 64-bit Windows with Debian's mingw-w64 toolchain (the POSIX
# threading flavour, which the C++ threads of the test framework need).
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Programs built here run on this machine under Wine: ctest and test discovery
# start them through scripts/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER  ${triple}-windres)

# Extra roots (the built Windows libraries) come in through -DCMAKE_FIND_ROOT_PATH.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Built programs carry their runtime with them, so they start under Wine
# without the toolchain's DLLs on the search path. Their main thread gets a
# 16 MiB stack: the recursion limits are sized for 8 MiB of the other host's
# frames, which this calling convention makes larger (the system default is 1 MiB).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--stack,16777216")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
# Static libraries only (zlib ships an import library too); the platform
# files reset the suffixes, so zlib is also asked for its static form.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_USE_STATIC_LIBS ON)

# The C99 forms of the formatting and number-reading functions (the system
# runtime's own differ in rounding, exponent digits and truncation results),
# and the math constants the strict language mode leaves out.
set(CMAKE_C_FLAGS_INIT   "-D__USE_MINGW_ANSI_STDIO=1 -D_USE_MATH_DEFINES")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1 -D_USE_MATH_DEFINES")

# pkg-config answers for this target's libraries only, never the build
# machine's (a library found there could not be linked in).
set(ENV{PKG_CONFIG_LIBDIR} /usr/${triple}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
