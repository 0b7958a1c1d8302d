// The system's view of the board's USB device: find it by its ids, tell
// whether the system has disabled it, enable it, restart it.
#pragma once

enum class NodeFind {
  NotFound,
  Matched,            // a node with the wanted vendor and product id
  DescriptorFailure,  // a device that failed to deliver its descriptor
};

class DeviceNodes {
 public:
  virtual ~DeviceNodes() = default;
  // Selects the node that IsDisabled, Enable and Restart then act on.
  virtual NodeFind Find(int vendorId, int productId) = 0;
  virtual bool IsDisabled() = 0;
  virtual void Enable() = 0;
  virtual void Restart() = 0;
};
