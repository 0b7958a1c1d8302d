#!/bin/sh
# The guest's /init: the kernel's USB modules in dependency order, udev
# (libusb learns of plugged and pulled units from it, as on a station PC),
# then the test program with the arguments in /test/args, its output on
# the console; then power off. The host reads the console.
/bin/busybox --install -s /bin
export PATH=/bin:/sbin:/usr/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /run /tmp /dev/pts
mount -t tmpfs tmpfs /run
mount -t tmpfs tmpfs /tmp
for m in usb-common usbcore xhci-hcd xhci-pci usbserial ftdi_sio; do
  insmod "/lib/modules/$m.ko" || echo "VM: insmod $m failed"
done
mkdir -p /run/udev
/sbin/systemd-udevd --daemon --resolve-names=never 2>/dev/null || echo "VM: udevd did not start"

# The host's peer plugs the units in once QEMU's sockets are up.
units=$(cat /test/units)
waited=0
while :; do
  found=0
  for f in /sys/bus/usb/devices/*/idVendor; do
    [ "$(cat "$f" 2>/dev/null)" = 0403 ] && found=$((found + 1))
  done
  [ "$found" -ge "$units" ] && break
  waited=$((waited + 1))
  if [ "$waited" -ge 300 ]; then
    echo "VM: only $found of $units units appeared"
    break
  fi
  sleep 0.1
done
udevadm settle --timeout=10 2>/dev/null
stty -F /dev/ttyS1 raw -echo -echoe -echok 115200 2>/dev/null

cd /tmp
export HOME=/tmp
[ -e /test/env ] && . /test/env
echo "VM: running $(cat /test/args)"
# shellcheck disable=SC2046
/test/program --gtest_color=no $(cat /test/args)
echo "VM-EXIT $?"
[ -e /test/after ] && . /test/after
sync
poweroff -f
