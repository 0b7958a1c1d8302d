#!/usr/bin/env bash
# Boots Debian's kernel in QEMU (TCG, one CPU, no network) with emulated
# FTDI units on an xhci bus and runs one test program in the guest; the
# board simulator on the host (vm_board_peer) is the units' peer over
# QEMU's Unix sockets. The guest's per-case results are written to the
# results folder: <case>.log and <case>.status (passed/failed) for each
# case of the program, guest.log with the whole console.
#
#   run_vm.sh RESULTS PEER PROGRAM [ARGS...]
#
# Environment: STATION_VM_UNITS (serial numbers of the units, default
# "VMA0001 VMB0002"), STATION_VM_TIMEOUT (seconds for the whole boot,
# default 360), STATION_VM_MEMORY (MB, default 256), STATION_VM_CACHE
# (where the kernel is kept, see vm_kernel.sh), STATION_VM_GCOV (a folder:
# the program's coverage counts are brought back there), STATION_VM_QEMU
# (the QEMU program, default qemu-system-x86_64 on the PATH).
#
# Every way the harness can fail says on standard error what failed and
# how to mend it; a command that fails unforeseen is named with its line.
# shellcheck source=harness_errors.sh
source "$(dirname "$0")/harness_errors.sh"

here="$(cd "$(dirname "$0")" && pwd)"
results="$1"
peer="$2"
program="$3"
shift 3
units="${STATION_VM_UNITS:-VMA0001 VMB0002}"
timeout_s="${STATION_VM_TIMEOUT:-360}"
memory="${STATION_VM_MEMORY:-256}"

# What the harness needs on the host; installed here when missing (as root).
qemu_program="${STATION_VM_QEMU:-qemu-system-x86_64}"
if [ -n "${STATION_VM_QEMU:-}" ] && ! command -v "$qemu_program" >/dev/null; then
  fail "QEMU not found at $qemu_program (STATION_VM_QEMU); point STATION_VM_QEMU at qemu-system-x86_64, or unset it to use the one on the PATH"
fi
need=()
command -v "$qemu_program" >/dev/null || need+=(qemu-system-x86)
[ -x /bin/busybox ] && /bin/busybox --list 2>/dev/null | grep -qx insmod || need+=(busybox-static)
command -v cpio >/dev/null || need+=(cpio)
command -v modinfo >/dev/null || need+=(kmod)
if ((${#need[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    fail "missing ${need[*]}; install them, or run scripts/deps.sh --tests as root"
  fi
  { apt-get update >&2 && DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}" >&2; } ||
    fail "apt-get install ${need[*]} failed (above); install them by hand, or run scripts/deps.sh --tests"
  command -v "$qemu_program" >/dev/null ||
    fail "qemu-system-x86 is installed but $qemu_program is not on the PATH"
fi

# vm_kernel.sh says itself what failed.
cache=$(bash "$here/vm_kernel.sh") || fail "no kernel to boot (see the lines above)"
kernel_root="$cache/kernel"
kernel_files=("$kernel_root"/boot/vmlinuz-*)
vmlinuz=${kernel_files[0]}
module_dirs=("$kernel_root"/lib/modules/*)
modules=${module_dirs[0]}

rm -rf "$results"
mkdir -p "$results"
# Socket paths must stay short: a folder of their own under /tmp.
run=$(mktemp -d /tmp/station-vm.XXXXXX)
qemu_pid=""
peer_pid=""
cleanup() {
  [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null || true
  [ -n "$qemu_pid" ] && kill "$qemu_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT

# --- the initramfs ---
root="$run/root"
mkdir -p "$root"/{bin,sbin,lib/modules,test,proc,sys,dev,run,tmp,etc}
cp /bin/busybox "$root/bin/busybox"
ln -s busybox "$root/bin/sh"
cp "$here/guest_init.sh" "$root/init"
chmod +x "$root/init"
for m in usb-common usbcore xhci-hcd xhci-pci usbserial ftdi_sio; do
  ko=$(find "$modules" -name "$m.ko" -o -name "$m.ko.xz" -o -name "$m.ko.zst" | head -n 1)
  [ -n "$ko" ] ||
    fail "module $m not in $modules; the cached kernel is incomplete: delete $cache so that the next run fetches it again"
  case "$ko" in
    *.xz) xz -dc "$ko" >"$root/lib/modules/$m.ko" ;;
    *.zst) zstd -qdc "$ko" >"$root/lib/modules/$m.ko" ;;
    *) cp "$ko" "$root/lib/modules/$m.ko" ;;
  esac
done

# A program and the shared libraries it loads (the dynamic loader too),
# at the paths the host has them.
add_libraries() {
  ldd "$1" | awk '$2 == "=>" && $3 ~ /^\// {print $3} $1 ~ /^\// {print $1}' | while read -r lib; do
    [ -e "$root$lib" ] && continue
    mkdir -p "$root$(dirname "$lib")"
    cp -L "$lib" "$root$lib"
  done
}
objcopy --strip-debug "$program" "$root/test/program" 2>/dev/null || cp "$program" "$root/test/program"
add_libraries "$program"
cp "$cache/udev/bin/udevadm" "$root/bin/udevadm"
ln -s /bin/udevadm "$root/sbin/systemd-udevd"
add_libraries "$cache/udev/bin/udevadm"
printf '%s\n' "$*" >"$root/test/args"
set -- $units
echo "$#" >"$root/test/units"
if [ -n "${STATION_VM_GCOV:-}" ]; then
  # The counts go to /tmp/gcov/<build path> in the guest and come back on
  # the console as a tar archive in base64.
  echo 'export GCOV_PREFIX=/tmp/gcov' >"$root/test/env"
  cat >"$root/test/after" <<'EOF'
echo "VM-GCOV-BEGIN"
(cd /tmp/gcov && tar cf - . | base64)
echo "VM-GCOV-END"
EOF
fi
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$run/initrd.gz"

# --- the machine ---
qemu=("$qemu_program" -machine pc -accel tcg -cpu max -smp 1 -m "$memory"
  -nic none -no-reboot -display none -monitor none -nodefaults
  -kernel "$vmlinuz" -initrd "$run/initrd.gz"
  -append "console=ttyS0 quiet loglevel=3 panic=-1 usbcore.autosuspend=-1"
  -chardev "file,id=console,path=$results/guest.log" -serial chardev:console
  -chardev "socket,id=control,path=$run/control,server=on,wait=off" -serial chardev:control
  -device qemu-xhci,id=xhci)
i=0
sockets=()
for serial in "$@"; do
  qemu+=(-chardev "socket,id=unit$i,path=$run/unit$i,server=on,wait=off"
    -device "usb-serial,bus=xhci.0,chardev=unit$i,serial=$serial")
  sockets+=("$run/unit$i")
  i=$((i + 1))
done
timeout --kill-after=10 "$timeout_s" "${qemu[@]}" >"$results/qemu.log" 2>&1 &
qemu_pid=$!
"$peer" "$run/control" "${sockets[@]}" >"$results/peer.log" 2>&1 &
peer_pid=$!
status=0
wait "$qemu_pid" || status=$?
qemu_pid=""
kill "$peer_pid" 2>/dev/null || true
wait "$peer_pid" 2>/dev/null || true
peer_pid=""

if [ -n "${STATION_VM_GCOV:-}" ]; then
  mkdir -p "$STATION_VM_GCOV"
  sed -n '/^VM-GCOV-BEGIN/,/^VM-GCOV-END/p' "$results/guest.log" | sed '1d;$d' | tr -d '\r' |
    base64 -d | tar xf - -C "$STATION_VM_GCOV" || echo "vm: no coverage counts came back" >&2
fi

# --- the cases: gtest's lines on the console, one file per case ---
tr -d '\r' <"$results/guest.log" | awk -v out="$results" '
  /^\[ RUN      \] / { name = $4; file = out "/" name ".log"; printf "" > file }
  name != "" { print >> file }
  /^\[       OK \] / && $4 == name { print "passed" > (out "/" name ".status"); close(file); name = "" }
  /^\[  FAILED  \] / && $4 == name { print "failed" > (out "/" name ".status"); close(file); name = "" }
'
grep -q '^VM-EXIT' "$results/guest.log" 2>/dev/null || {
  trap - ERR
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "vm: the guest did not finish within ${timeout_s} s; on a slow or busy machine raise STATION_VM_TIMEOUT (seconds)" >&2
  else
    echo "vm: the test program did not finish in the guest (QEMU exit status $status)" >&2
  fi
  if [ -s "$results/qemu.log" ]; then
    echo "vm: QEMU said ($results/qemu.log):" >&2
    tail -n 20 "$results/qemu.log" >&2
  fi
  echo "vm: the guest's console, last lines ($results/guest.log):" >&2
  tail -n 30 "$results/guest.log" >&2 2>/dev/null || echo "vm: (no console output)" >&2
  exit 1
}
passed=$(cat "$results"/*.status 2>/dev/null | grep -cx passed || true)
failed=$(cat "$results"/*.status 2>/dev/null | grep -cx failed || true)
echo "vm: ${passed:-0} passed, ${failed:-0} failed"
