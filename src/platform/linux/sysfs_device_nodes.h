// The board's USB device as Linux shows it in sysfs.
//
// Find looks through <sysRoot>/bus/usb/devices/* (in name order) for a
// device whose idVendor and idProduct match; failing that, a device that
// came up with ids 0000:0000 is taken as one that failed to deliver its
// descriptor. "Disabled" is a device the system has de-authorised
// (authorized reads 0); Enable authorises it again. Restart resets the
// device's USB port through <devRoot>/bus/usb/BBB/DDD and, where that is
// refused, de-authorises and authorises it, which unbinds and rebinds its
// drivers. Failures are logged as "USB: Failed to %s, <%s>" with the
// system's error text.
#pragma once

#include <functional>
#include <string>

#include "platform/device_nodes.h"

class SysfsDeviceNodes : public DeviceNodes {
 public:
  using Log = std::function<void(const std::string&)>;

  explicit SysfsDeviceNodes(std::string sysRoot = "/sys", std::string devRoot = "/dev",
                            Log log = {});

  NodeFind Find(int vendorId, int productId) override;
  bool IsDisabled() override;
  void Enable() override;
  void Restart() override;

  // The sysfs folder of the device the last Find stopped at; empty when
  // it found none.
  const std::string& NodePath() const { return node_; }

 private:
  bool ResetPort();
  void ReportFailure(const char* action, int error);

  std::string sysRoot_;
  std::string devRoot_;
  Log log_;
  std::string node_;
};
