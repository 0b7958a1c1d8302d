// The system's device nodes of the simulated bus's units: a unit on the bus
// is a node, found by the ids it presents or, when it enumerated without
// ids, as a descriptor-failure node. Enable and Restart act on the unit.
#pragma once

#include "platform/device_nodes.h"

class SimFtBus;
class SimFtUnit;

class SimDeviceNodes : public DeviceNodes {
 public:
  explicit SimDeviceNodes(SimFtBus& bus) : bus_(bus) {}

  NodeFind Find(int vendorId, int productId) override;
  bool IsDisabled() override;
  void Enable() override;
  void Restart() override;

  SimFtUnit* Selected() const { return selected_; }
  int Finds = 0;
  int Enables = 0;
  int Restarts = 0;

 private:
  SimFtBus& bus_;
  SimFtUnit* selected_ = nullptr;
};
