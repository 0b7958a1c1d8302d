// The FTDI driver and the device-node backend the station uses on real
// hardware, chosen once at start-up.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/device_nodes.h"
#include "platform/ft_driver.h"

struct HardwareBackends {
  std::unique_ptr<FtDriver> ftDriver;
  std::unique_ptr<DeviceNodes> deviceNodes;
};

struct HardwareChoice {
  std::string vendorLibrary;     // empty: the system's name for the vendor's library
  bool tryVendorLibrary = true;  // false: straight to libftdi1
  std::string sysRoot = "/sys";  // where the device nodes are looked up (Linux)
  std::string devRoot = "/dev";
};

using HardwareLog = std::function<void(const std::string&)>;

// Takes the vendor's D2XX library when it loads with every call the
// station makes; otherwise, on Linux, libftdi1. The device nodes come from
// sysfs on Linux. *whyText gets one line saying which driver was taken
// and why, which also goes to log; log keeps receiving the device-node
// backend's failure lines. Nothing only where no driver can serve (on
// Windows without the vendor's library).
std::unique_ptr<HardwareBackends> MakeHardwareBackends(const HardwareLog& log, std::string* whyText,
                                                       const HardwareChoice& choice = {});
