#!/usr/bin/env bash
# Prints the folder holding Debian's kernel (boot/vmlinuz-*, lib/modules/*)
# and udev (bin/udevadm), fetching them on first use into a cache folder
# that later runs on the same machine reuse:
#   ${STATION_VM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/station-vm}
# The packages are fetched with apt-get download (no installation) and
# unpacked with dpkg-deb -x. Several boots may start at once: one fetches,
# the others wait on the lock. The kernel is the one that the package
# ${STATION_VM_KERNEL_META:-linux-image-amd64} depends on.
#
# The cache only saves the download: with an empty or missing cache the
# script fetches everything itself. Every failure says on standard error
# what failed and how to mend it; nothing ends silently.
# shellcheck source=harness_errors.sh
source "$(dirname "$0")/harness_errors.sh"

meta="${STATION_VM_KERNEL_META:-linux-image-amd64}"
cache="${STATION_VM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/station-vm}"
mkdir -p "$cache" 2>/dev/null && touch "$cache/.lock" 2>/dev/null ||
  fail "cannot write the kernel cache folder $cache; make it writable, or set STATION_VM_CACHE to a writable folder"
exec 9>"$cache/.lock"
flock 9

# The kernel package that the meta package names (linux-image-6.1.*-amd64).
kernel_package() {
  apt-cache depends "$meta" 2>/dev/null |
    sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*\)$/\1/p' | head -n 1 || true
}

# The newest .deb of a package in the cache, or nothing (a glob, not ls:
# an empty cache is the normal first run).
newest_deb() {
  local file newest=""
  for file in "$cache/${1}"_*.deb; do
    [ -e "$file" ] || continue
    if [ -z "$newest" ] || [ "$file" -nt "$newest" ]; then newest=$file; fi
  done
  printf '%s' "$newest"
}

fetch() {
  local name="$1" log
  log=$(mktemp)
  if ! (cd "$cache" && apt-get download "$name") >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

# Unpacks the newest .deb of a package in the cache into $cache/root-<name>.
unpack() {
  local name="$1" deb
  deb=$(newest_deb "$name")
  if [ -z "$deb" ]; then
    fetch "$name" ||
      fail "apt-get download $name failed (above); check that Debian's archive can be reached and run apt-get update, or put ${name}_*.deb into $cache"
    deb=$(newest_deb "$name")
    [ -n "$deb" ] || fail "apt-get download $name left no ${name}_*.deb in $cache"
  fi
  if [ ! -e "$cache/root-$name/.unpacked" ] || [ "$deb" -nt "$cache/root-$name/.unpacked" ]; then
    rm -rf "$cache/root-$name"
    mkdir -p "$cache/root-$name"
    dpkg-deb -x "$deb" "$cache/root-$name" ||
      fail "cannot unpack $deb; delete it so that the next run fetches it again"
    touch "$cache/root-$name/.unpacked"
  fi
}

# Sets package to the kernel package's name from apt's lists (brought up to
# date once when they do not know the meta package, as on a machine that
# never ran apt-get update), and remembers it in the cache.
resolve_package() {
  package=$(kernel_package)
  if [ -z "$package" ]; then
    apt-get update >&2 || echo "vm: apt-get update failed; trying the lists as they are" >&2
    package=$(kernel_package)
  fi
  [ -n "$package" ] ||
    fail "no kernel package found behind $meta (apt-cache depends $meta names none, after apt-get update); check apt's sources, or set STATION_VM_KERNEL_META to a kernel meta package"
  echo "$package" >"$cache/kernel-package"
}

package=""
if [ -s "$cache/kernel-package" ]; then package=$(cat "$cache/kernel-package"); fi
if [ -z "$package" ]; then
  resolve_package
elif [ -z "$(newest_deb "$package")" ] && ! fetch "$package" 2>/dev/null; then
  # A name remembered from an earlier run that the archive no longer has
  # (a newer kernel replaced it): look it up again.
  resolve_package
fi
unpack "$package"
unpack udev
ln -sfn "root-$package" "$cache/kernel"
ln -sfn "root-udev" "$cache/udev"

kernel_files=("$cache"/kernel/boot/vmlinuz-*)
[ -e "${kernel_files[0]}" ] ||
  fail "$package holds no boot/vmlinuz-*; delete $cache so that the next run fetches it again"
module_dirs=("$cache"/kernel/lib/modules/*)
[ -d "${module_dirs[0]}" ] ||
  fail "$package holds no lib/modules/; delete $cache so that the next run fetches it again"
[ -x "$cache/udev/bin/udevadm" ] ||
  fail "the udev package holds no bin/udevadm; delete $cache so that the next run fetches it again"
echo "$cache"
