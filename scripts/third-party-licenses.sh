#!/usr/bin/env bash
# Gathers the licence texts a station package carries into DEST: the
# station's own (LICENSE, GPL-3.0-or-later), packaging/licenses/THIRD-PARTY.txt
# and the texts it names.
#   third-party-licenses.sh DEST windows DEPS_PREFIX [ZINT_PREFIX]   (station-setup.exe)
#   third-party-licenses.sh DEST debian                (the .deb)
# On Windows SQLite's, PostgreSQL's and OpenSSL's come from the MinGW
# toolchain's share/licenses, Qt's from Debian's own Qt packages (the same
# Qt 6.4.2 sources); on Debian from the packages the station depends on.
set -euo pipefail
dest=$1
kind=$2
here=$(cd "$(dirname "$0")/.." && pwd)
doc=/usr/share/doc
licenses=/usr/share/common-licenses
mkdir -p "$dest"

copy() { # copy SOURCE NAME: fails loudly when a text is missing
  [ -f "$1" ] || { echo "third-party-licenses: no $1" >&2; exit 1; }
  cp "$1" "$dest/$2"
}

copy "$here/packaging/licenses/THIRD-PARTY.txt" THIRD-PARTY.txt
copy "$here/LICENSE" LICENSE.txt # the station's own: GPL-3.0-or-later
copy "$licenses/LGPL-3" LGPL-3.txt
copy "$licenses/GPL-3" GPL-3.txt
copy "$licenses/Apache-2.0" Apache-2.0.txt
copy "$doc/libqt6core6/copyright" Qt-copyright.txt
copy "$doc/libqt6charts6/copyright" QtCharts-copyright.txt
case $kind in
  windows)
    deps=$3
    copy "$deps/share/licenses/sqlite3/copyright" sqlite3-copyright.txt
    copy "$deps/share/licenses/postgresql/COPYRIGHT" postgresql-copyright.txt
    copy "$deps/share/licenses/openssl/copyright" openssl-copyright.txt
    # zint (the labels' barcodes, BSD-3) and Qpid Proton (the factory bus,
    # Apache-2.0 with its NOTICE) from their prefix when given.
    if [ -n "${4:-}" ]; then
      copy "$4/share/licenses/zint/LICENSE" zint-LICENSE.txt
      copy "$4/share/licenses/qpid-proton/LICENSE.txt" qpid-proton-LICENSE.txt
      copy "$4/share/licenses/qpid-proton/NOTICE.txt" qpid-proton-NOTICE.txt
    fi
    # The labels' font beside the programs (SIL Open Font License).
    copy "$doc/fonts-liberation2/copyright" LiberationMono-copyright.txt
    # The MinGW-w64 C++ runtime and POSIX threads beside the programs.
    copy "$doc/gcc-mingw-w64-x86-64-posix-runtime/copyright" mingw-gcc-runtime-copyright.txt
    copy "$doc/mingw-w64-common/copyright" mingw-w64-copyright.txt
    cat >>"$dest/THIRD-PARTY.txt" <<'TEXT'

The MinGW-w64 runtime beside the programs (libstdc++-6.dll,
libgcc_s_seh-1.dll: GPL 3 with the GCC Runtime Library Exception;
libwinpthread-1.dll: MIT and BSD terms): mingw-gcc-runtime-copyright.txt,
mingw-w64-copyright.txt.
TEXT
    ;;
  debian)
    copy "$doc/libsqlite3-0/copyright" sqlite3-copyright.txt
    copy "$doc/libpq5/copyright" postgresql-copyright.txt
    copy "$doc/libssl3/copyright" openssl-copyright.txt
    copy "$doc/libftdi1-2/copyright" libftdi1-copyright.txt
    copy "$doc/libzint2.11/copyright" zint-copyright.txt
    copy "$licenses/LGPL-2" LGPL-2.txt
    cat >>"$dest/THIRD-PARTY.txt" <<'TEXT'

libftdi1 (the FTDI chip without the vendor's library): GNU Library General
Public License version 2 (libftdi1-copyright.txt, LGPL-2.txt).
TEXT
    ;;
  *)
    echo "usage: third-party-licenses.sh DEST windows DEPS_PREFIX | DEST debian" >&2
    exit 2
    ;;
esac
