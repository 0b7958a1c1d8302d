// The guest's side of the VM bench: the station's real Linux backends
// (libftdi1 driver, sysfs device nodes) over the kernel's USB stack and
// QEMU's emulated FTDI units, and the control line to the host's peer
// (vm_board_peer) on the second serial port.
#pragma once

#include <map>
#include <string>

#include "platform/linux/libftdi_driver.h"
#include "platform/linux/sysfs_device_nodes.h"

// The emulated chip: QEMU's FTDI BM-class unit.
constexpr int kVmVendorId = 0x0403;
constexpr int kVmProductId = 0x6001;
constexpr const char* kVmDescription = "QEMU USB SERIAL";
constexpr const char* kVmSerialA = "VMA0001";  // unit 0 of the host's peer
constexpr const char* kVmSerialB = "VMB0002";  // unit 1

// One command to the host's peer and its one-line answer ("ok", "error ...",
// "report ..."); "error no answer" when the peer says nothing in 10 s.
std::string PeerCommand(const std::string& line);
// The peer's report of a unit's board as name -> value.
std::map<std::string, long long> BoardReport(int unit);

// Waits up to `seconds` for `count` FTDI units to be on the bus (sysfs).
bool WaitForUnits(int count, int seconds);
// The sysfs folder of the unit with this USB serial number; empty if none.
std::string UnitNode(const std::string& serial);
// Writes a sysfs attribute as root would.
bool WriteSysfs(const std::string& path, const std::string& text);
std::string ReadSysfs(const std::string& path);
