#!/usr/bin/env bash
# Installs the ZPL renderer the label tests draw ZPL with (npm
# zpl-renderer-js, MIT) into the build tree: DIR/node_modules. Without npm
# it says so and the tests that need it skip.
set -euo pipefail
dir=$1
version=3.4.0
if ! command -v npm >/dev/null || ! command -v node >/dev/null; then
  echo "npm or node not found: the ZPL rendering checks are skipped (Debian: nodejs npm)"
  exit 0
fi
if [ -f "$dir/node_modules/zpl-renderer-js/package.json" ] &&
  grep -q "\"version\": \"$version\"" "$dir/node_modules/zpl-renderer-js/package.json"; then
  echo "zpl-renderer-js $version is installed in $dir"
  exit 0
fi
mkdir -p "$dir"
npm install --prefix "$dir" --no-audit --no-fund --no-save "zpl-renderer-js@$version"
