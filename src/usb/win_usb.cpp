#include "usb/win_usb.h"

#include "platform/device_nodes.h"

WinUSB::WinUSB(DeviceNodes& nodes, int vendorId, int productId)
    : VendorId(vendorId), ProductId(productId), nodes_(nodes) {}

// A node that failed to deliver its descriptor is taken as the port's
// device so that the ladder can enable or restart it. The ids looked for
// stay the port's own: once the device enumerates properly again it is
// found by them.
bool WinUSB::Find() { return nodes_.Find(VendorId, ProductId) != NodeFind::NotFound; }
bool WinUSB::IsDisabled() { return nodes_.IsDisabled(); }
void WinUSB::Enable() { nodes_.Enable(); }
void WinUSB::Restart() { nodes_.Restart(); }
