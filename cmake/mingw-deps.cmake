# A console Windows build configured by hand (cmake --preset windows-mingw)
# finds SQLite and libpq by itself: without STATION_MINGW_DEPS, the
# toolchains' tarball (STATION_TOOLCHAINS, else ../shared/toolchains beside
# the project) is unpacked once into the build tree, where
# scripts/windows-toolchains.sh puts it too. Included before project(), so
# that the toolchain file sees the prefix.
if(STATION_MINGW_DEPS OR NOT CMAKE_TOOLCHAIN_FILE MATCHES "mingw-w64-x86_64\\.cmake$")
  return()
endif()
set(_toolchains "${CMAKE_SOURCE_DIR}/../shared/toolchains")
if(DEFINED ENV{STATION_TOOLCHAINS})
  set(_toolchains "$ENV{STATION_TOOLCHAINS}")
endif()
set(_tarball "${_toolchains}/mingw-x86_64-sqlite-libpq.tar.xz")
if(NOT EXISTS "${_tarball}")
  message(STATUS "No ${_tarball}: the Windows build goes without run records")
  return()
endif()
set(_deps "${CMAKE_BINARY_DIR}/toolchains/deps")
if(NOT EXISTS "${_deps}/mingw-x86_64-deps/lib/libpq.dll.a")
  file(ARCHIVE_EXTRACT INPUT "${_tarball}" DESTINATION "${_deps}")
endif()
set(STATION_MINGW_DEPS "${_deps}/mingw-x86_64-deps" CACHE PATH
  "Prefix of SQLite, libpq and OpenSSL for MinGW" FORCE)
