#!/usr/bin/env bash
# Prints the folder holding Debian's kernel (boot/vmlinuz-*, lib/modules/*)
# and udev (bin/udevadm), fetching them on first use into a cache folder
# that later runs on the same machine reuse:
#   ${STATION_VM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/station-vm}
# The packages are fetched with apt-get download (no installation) and
# unpacked with dpkg-deb -x. Several boots may start at once: one fetches,
# the others wait on the lock.
set -euo pipefail

cache="${STATION_VM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/station-vm}"
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9

# The kernel package that linux-image-amd64 names (linux-image-6.1.*-amd64).
kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null |
    sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*-amd64\)$/\1/p' | head -n 1
}

# Unpacks the newest .deb of a package in the cache into $cache/root-<name>.
unpack() {
  local name="$1" deb
  deb=$(ls -t "$cache"/"${name}"_*.deb 2>/dev/null | head -n 1)
  if [ -z "$deb" ]; then
    (cd "$cache" && apt-get download "$name" >&2) || {
      echo "vm: apt-get download $name failed" >&2
      return 1
    }
    deb=$(ls -t "$cache"/"${name}"_*.deb | head -n 1)
  fi
  if [ ! -e "$cache/root-$name/.unpacked" ] || [ "$deb" -nt "$cache/root-$name/.unpacked" ]; then
    rm -rf "$cache/root-$name"
    mkdir -p "$cache/root-$name"
    dpkg-deb -x "$deb" "$cache/root-$name"
    touch "$cache/root-$name/.unpacked"
  fi
}

package=""
if [ -e "$cache/kernel-package" ]; then package=$(cat "$cache/kernel-package"); fi
if [ -z "$package" ]; then
  package=$(kernel_package)
  if [ -z "$package" ]; then
    apt-get update >&2 || true
    package=$(kernel_package)
  fi
  [ -n "$package" ] || {
    echo "vm: no kernel package found behind linux-image-amd64" >&2
    exit 1
  }
  echo "$package" >"$cache/kernel-package"
fi
unpack "$package"
unpack udev
ln -sfn "root-$package" "$cache/kernel"
ln -sfn "root-udev" "$cache/udev"
echo "$cache"
