#!/usr/bin/env bash
# Installs what building and running the station needs (Debian 12, as
# root); with --tests also what the test command needs beyond that (the
# Windows cross build and Wine, CUPS, the barcode and PDF readers and
# node for the label tests, a RabbitMQ node and an AMQP consumer for the
# factory bus, QEMU and an initramfs's tools for the VM
# tests of tests/vm, which fetch Debian's kernel themselves; a Chinese font
# that has the Latin letters too, for the Windows windows' names in 张). Safe to run again; does nothing when
# everything is there.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libftdi1-dev libusb-1.0-0-dev
  libatspi2.0-dev libx11-dev
  libsqlite3-dev libpq-dev qt6-charts-dev nlohmann-json3-dev
  libzint-dev
  libqpid-proton-cpp12-dev
  xvfb xauth dbus dbus-x11 at-spi2-core
  fonts-liberation2
  time
  dpkg-dev file
)
if [ "${1:-}" = "--tests" ]; then
  PACKAGES+=(
    g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix googletest ninja-build
    wine wine64 nsis xz-utils
    clang libclang-rt-14-dev clang-format clang-tidy
    postgresql-15 openssl ccache
    qemu-system-x86 busybox-static cpio kmod
    openbox xdotool x11-apps netpbm
    python3
    cups cups-bsd cups-client cups-filters printer-driver-cups-pdf
    zxing-cpp-tools poppler-utils ghostscript nodejs
    fonts-wqy-microhei
    rabbitmq-server python3-qpid-proton python3-jsonschema
  )
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi
