#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree and checks
# that it holds the given files and depends on the FTDI libraries.
# Usage: scripts/check-package.sh BUILD_DIR PATH_IN_PACKAGE...
set -euo pipefail
build=$(cd "$1" && pwd)
shift
out=$build/package-check
rm -rf "$out"
mkdir -p "$out"
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
debs=("$out"/*.deb)
deb=${debs[0]}
echo "package: $deb"
listing=$(dpkg-deb -c "$deb")
status=0
for path in "$@"; do
  if grep -q " \./$path\$" <<<"$listing"; then
    echo "holds: /$path"
  else
    echo "MISSING: /$path"
    status=1
  fi
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
if ! grep -q "libftdi1" <<<"$depends"; then
  echo "MISSING: a dependency on libftdi1"
  status=1
fi
exit $status
