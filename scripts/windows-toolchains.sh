# Sourced by the Windows test scripts: finds the MinGW toolchains (the Qt
# SDK with Qt Charts; SQLite, libpq and OpenSSL) and unpacks each tarball
# once into a cache folder of the build tree, reused while the tarball is
# not newer. Under CI (CI=true) a missing or unusable toolchain is an
# error; elsewhere the caller may skip what needs it, saying so.
#
# STATION_QT_MINGW_SDK and STATION_MINGW_DEPS name a tarball or an unpacked
# folder; the defaults are the files in ../shared/toolchains.

toolchains_dir=${STATION_TOOLCHAINS:-../shared/toolchains}

# toolchain_problem MESSAGE: says what is missing; fails under CI.
toolchain_problem() {
  if [ "${CI:-}" = "true" ]; then
    echo "=== Windows under Wine: FAILED: $1 (CI=true: the toolchains are required)" >&2
    exit 1
  fi
  echo "=== Windows under Wine: $1"
  return 1
}

# unpack_toolchain SOURCE CACHE CHECK: prints the unpacked top folder of
# SOURCE (a .tar.xz, unpacked into CACHE, or a folder taken as is); CHECK
# is a file the folder must hold. Returns 1 (with the reason printed) when
# SOURCE is missing or not what it should be.
unpack_toolchain() {
  local source=$1 cache=$2 check=$3 top
  if [ -d "$source" ]; then
    top=$(cd "$source" && pwd)
  elif [ -f "$source" ]; then
    mkdir -p "$cache"
    if [ ! -f "$cache/.unpacked" ] || [ "$source" -nt "$cache/.unpacked" ]; then
      rm -rf "${cache:?}"/*
      rm -f "$cache/.unpacked"
      tar -xJf "$source" -C "$cache" || { echo "cannot unpack $source" >&2; return 1; }
      touch "$cache/.unpacked"
    fi
    top=$(cd "$cache"/*/ 2>/dev/null && pwd) || { echo "$source holds no folder" >&2; return 1; }
  else
    echo "no $source" >&2
    return 1
  fi
  [ -e "$top/$check" ] || { echo "$source has no $check" >&2; return 1; }
  echo "$top"
}

# find_mingw_deps CACHE: sets mingw_deps to the SQLite + libpq prefix.
find_mingw_deps() {
  local source=${STATION_MINGW_DEPS:-$toolchains_dir/mingw-x86_64-sqlite-libpq.tar.xz} why
  why=$(mktemp)
  if mingw_deps=$(unpack_toolchain "$source" "$1" lib/libpq.dll.a 2>"$why"); then
    rm -f "$why"
    [ -f "$mingw_deps/lib/libsqlite3.dll.a" ] && [ -f "$mingw_deps/bin/libssl-3-x64.dll" ] ||
      { toolchain_problem "SQLite/libpq for MinGW at $source is incomplete"; return 1; }
    return 0
  fi
  toolchain_problem "no SQLite/libpq for MinGW ($(cat "$why"; rm -f "$why"); set STATION_MINGW_DEPS)"
}

# find_qt_sdk CACHE: sets qt_sdk to the Qt SDK for MinGW (with Qt Charts).
find_qt_sdk() {
  local source=${STATION_QT_MINGW_SDK:-$toolchains_dir/qt6.4.2-mingw-x86_64.tar.xz} why
  why=$(mktemp)
  if qt_sdk=$(unpack_toolchain "$source" "$1" lib/cmake/Qt6/qt.toolchain.cmake 2>"$why"); then
    rm -f "$why"
    [ -f "$qt_sdk/bin/Qt6Charts.dll" ] ||
      { toolchain_problem "the Qt SDK for MinGW at $source has no Qt Charts"; return 1; }
    [ -f "$qt_sdk/bin/Qt6PrintSupport.dll" ] ||
      { toolchain_problem "the Qt SDK for MinGW at $source has no Qt Print Support"; return 1; }
    return 0
  fi
  toolchain_problem "no Qt SDK for MinGW ($(cat "$why"; rm -f "$why"); set STATION_QT_MINGW_SDK)"
}

# find_zint_proton CACHE: sets zint_proton to the prefix of zint (the
# labels' barcodes) and Qpid Proton built for MinGW.
find_zint_proton() {
  local source=${STATION_MINGW_ZINT_PROTON:-$toolchains_dir/mingw-x86_64-zint-proton.tar.xz} why
  why=$(mktemp)
  if zint_proton=$(unpack_toolchain "$source" "$1" lib/libzint.dll.a 2>"$why"); then
    rm -f "$why"
    return 0
  fi
  toolchain_problem "no zint for MinGW ($(cat "$why"; rm -f "$why"); set STATION_MINGW_ZINT_PROTON)"
}
