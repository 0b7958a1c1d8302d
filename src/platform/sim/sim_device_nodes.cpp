/*
 * Looks up a unit on the simulated bus and passes Enable and Restart on to the bus for that unit.
 * Both count the call even when the last Find selected nothing.
 */
#include "platform/sim/sim_device_nodes.h"

#include "platform/sim/sim_ft_bus.h"

NodeFind SimDeviceNodes::Find(int vendorId, int productId) {
  ++Finds;
  selected_ = nullptr;
  for (const auto& unit : bus_.Units()) {
    if (unit->OnBus() && !unit->DescriptorFailure && unit->VendorId == vendorId &&
        unit->ProductId == productId) {
      selected_ = unit.get();
      return NodeFind::Matched;
    }
  }
  // A second pass, so that a matching unit wins even over a failed one listed before it.
  for (const auto& unit : bus_.Units()) {
    if (unit->OnBus() && unit->DescriptorFailure) {
      selected_ = unit.get();
      return NodeFind::DescriptorFailure;
    }
  }
  return NodeFind::NotFound;
}

// A node that has left the bus has no status to read: not disabled.
bool SimDeviceNodes::IsDisabled() { return selected_ && selected_->OnBus() && selected_->Disabled; }

void SimDeviceNodes::Enable() {
  ++Enables;
  if (selected_) bus_.EnableNode(*selected_);
}

void SimDeviceNodes::Restart() {
  ++Restarts;
  if (selected_) bus_.RestartNode(*selected_);
}
