#!/usr/bin/env bash
# The virtual machine harness's failures are never silent: each one
# provoked here (no boot, no download) must end the harness with a status
# other than 0 and a line on standard error that says what failed.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

# expect NAME PATTERN COMMAND...: COMMAND fails, saying PATTERN on stderr.
expect() {
  local name=$1 pattern=$2 status=0
  shift 2
  "$@" >"$scratch/out" 2>"$scratch/err" </dev/null || status=$?
  if ((status == 0)); then
    echo "FAILED $name: exit status 0"
    failed=1
  elif ! grep -q -- "$pattern" "$scratch/err"; then
    echo "FAILED $name: standard error lacks \"$pattern\":"
    sed 's/^/    /' "$scratch/err"
    failed=1
  else
    echo "ok $name: $(grep -m1 -- "$pattern" "$scratch/err")"
  fi
}

# An apt that knows no package at all and reaches no archive: its own
# lists, no sources.
mkdir -p "$scratch/apt/lists/partial" "$scratch/apt/cache/archives/partial" "$scratch/apt/etc/parts"
cat >"$scratch/apt/apt.conf" <<CONF
Dir::Etc::sourcelist "/dev/null";
Dir::Etc::sourceparts "$scratch/apt/etc/parts";
Dir::State::Lists "$scratch/apt/lists";
Dir::Cache "$scratch/apt/cache";
Acquire::http::Proxy "http://127.0.0.1:9";
CONF

expect "unwritable cache" "cannot write the kernel cache folder" \
  env STATION_VM_CACHE=/proc/station-vm-cache bash "$here/vm_kernel.sh"
expect "no kernel package" "no kernel package found behind linux-image-nosuch" \
  env STATION_VM_CACHE="$scratch/cache1" STATION_VM_KERNEL_META=linux-image-nosuch \
  APT_CONFIG="$scratch/apt/apt.conf" bash "$here/vm_kernel.sh"
# The kernel package known, but the archive out of reach (apt's own lists,
# every download sent to a closed port).
if [ -n "$(apt-cache depends linux-image-amd64 2>/dev/null | grep -m1 'Depends: linux-image-')" ]; then
  echo 'Acquire::http::Proxy "http://127.0.0.1:9"; Acquire::https::Proxy "http://127.0.0.1:9";' \
    >"$scratch/apt/unreachable.conf"
  expect "download fails" "apt-get download linux-image-.* failed" \
    env STATION_VM_CACHE="$scratch/cache2" APT_CONFIG="$scratch/apt/unreachable.conf" bash "$here/vm_kernel.sh"
else
  echo "skipped download fails: apt's lists do not know linux-image-amd64 (run apt-get update)"
fi
expect "wrong QEMU" "QEMU not found at $scratch/no-qemu" \
  env STATION_VM_QEMU="$scratch/no-qemu" bash "$here/run_vm.sh" "$scratch/results" /bin/true /bin/true
# A kernel in the cache without the modules the guest needs.
mkdir -p "$scratch/cache3/root-linux-image-9.9.9-amd64/boot" \
  "$scratch/cache3/root-linux-image-9.9.9-amd64/lib/modules/9.9.9-amd64" "$scratch/cache3/root-udev/bin"
touch "$scratch/cache3/root-linux-image-9.9.9-amd64/boot/vmlinuz-9.9.9-amd64" \
  "$scratch/cache3/linux-image-9.9.9-amd64_9.9.9_amd64.deb" "$scratch/cache3/udev_1_amd64.deb"
touch -d 2020-01-01 "$scratch/cache3/linux-image-9.9.9-amd64_9.9.9_amd64.deb" "$scratch/cache3/udev_1_amd64.deb"
touch "$scratch/cache3/root-linux-image-9.9.9-amd64/.unpacked" "$scratch/cache3/root-udev/.unpacked"
printf '#!/bin/sh\n' >"$scratch/cache3/root-udev/bin/udevadm"
chmod +x "$scratch/cache3/root-udev/bin/udevadm"
echo linux-image-9.9.9-amd64 >"$scratch/cache3/kernel-package"
expect "missing module" "module usb-common not in" \
  env STATION_VM_CACHE="$scratch/cache3" bash "$here/run_vm.sh" "$scratch/results" /bin/true /bin/true

exit "$failed"
