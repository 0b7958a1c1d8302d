#include "usb/usb_access.h"

#include "diag/diag_log.h"

USBAccess::USBAccess(DiagLog& diag, Clock& clock, DeviceNodes& nodes, const char* description,
                     int vendorId, int productId)
    : Description(description),
      VendorId(vendorId),
      ProductId(productId),
      DeviceNode(std::make_unique<WinUSB>(nodes, vendorId, productId)),
      diag_(diag),
      clock_(clock) {}

USBAccess::~USBAccess() = default;

bool USBAccess::SetPort(int, int, int, int) { return true; }

// Placeholder until the recovery ladder lands: report failure.
bool USBAccess::Recover() {
  diag_.DiagPrintf("USB: Recovery %s *** Failed! ***", Description);
  return false;
}
