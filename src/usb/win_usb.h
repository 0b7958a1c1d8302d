// The port's device-node object: finds the board's USB device in the
// system and can enable or restart it (the recovery ladder's strong
// measures).
#pragma once

class DeviceNodes;

class WinUSB {
 public:
  WinUSB(DeviceNodes& nodes, int vendorId, int productId);

  bool Find();
  bool IsDisabled();
  void Enable();
  void Restart();

  int VendorId;
  int ProductId;

 private:
  DeviceNodes& nodes_;
};
