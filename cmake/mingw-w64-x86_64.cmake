# Cross build for 64-bit Windows with MinGW-w64 (POSIX threads, so that
# std::thread and std::mutex work), the C and C++ runtimes linked in so the
# programs run without DLLs beside them. Tests run under Wine. With Qt, use
# the Qt SDK's qt.toolchain.cmake and name this file in
# QT_CHAINLOAD_TOOLCHAIN_FILE.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)

# STATION_MINGW_DEPS: a prefix holding SQLite, libpq and OpenSSL built for
# MinGW (bin/, lib/, include/; scripts/windows-toolchains.sh unpacks one),
# searched like the compiler's own root so that find_package(SQLite3) and
# find_package(PostgreSQL) find them. Without it the station is built
# without run records.
set(STATION_MINGW_DEPS "" CACHE PATH "Prefix of SQLite, libpq and OpenSSL for MinGW")
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX} ${STATION_MINGW_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Off when linking a Qt built with the shared runtime, whose DLLs then go
# beside the program.
option(STATION_MINGW_STATIC_RUNTIME "Link the C and C++ runtimes into each program" ON)
# Stripped programs start several times faster under Wine, which matters
# when every test case is a program start of its own.
option(STATION_MINGW_STRIP "Strip the symbols from programs and libraries" OFF)
set(_station_link_flags "")
if(STATION_MINGW_STATIC_RUNTIME)
  string(APPEND _station_link_flags " -static")
endif()
if(STATION_MINGW_STRIP)
  string(APPEND _station_link_flags " -s")
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_station_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_station_link_flags}")

# Every test program runs through this script: Wine with its noise off, in
# the prefix the caller chose (WINEPREFIX).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
