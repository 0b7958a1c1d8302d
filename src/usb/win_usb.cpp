#include "usb/win_usb.h"

#include "platform/device_nodes.h"

WinUSB::WinUSB(DeviceNodes& nodes, int vendorId, int productId)
    : VendorId(vendorId), ProductId(productId), nodes_(nodes) {}

bool WinUSB::Find() { return nodes_.Find(VendorId, ProductId) != NodeFind::NotFound; }
bool WinUSB::IsDisabled() { return nodes_.IsDisabled(); }
void WinUSB::Enable() { nodes_.Enable(); }
void WinUSB::Restart() { nodes_.Restart(); }
