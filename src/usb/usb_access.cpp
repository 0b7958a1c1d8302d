/*
 * Gives each port its device node and a shared recovery ladder. Recover works through the derived
 * port's ResetChip, Close, Open and CheckRecovered, so it needs a fully built object. A port that
 * opens but fails the check is closed again before the next step.
 */
#include "usb/usb_access.h"

#include "diag/diag_log.h"
#include "platform/clock.h"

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

// Ever stronger measures: reset the chip, close and reopen, then wait for
// the device to come back, re-enabling or restarting it on the way.
bool USBAccess::Recover() {
  if (!IsOpen) diag_.DiagPrintf("USB was closed");

  ResetChip();
  if (CheckRecovered("Reset Device")) return true;

  Close();
  if (Open()) {
    if (CheckRecovered("close & open")) return true;
    Close();
  }

  // The waits alone add up to 7.5 seconds, 15 times 500 ms. Restart can come only in the eighth
  // cycle, when the node is found and enabled but Open fails.
  for (int cycle = 0; cycle < kRecoveryCycles; ++cycle) {
    clock_.SleepMs(kRecoveryWaitMs);
    if (!DeviceNode->Find()) {
      diag_.DiagPrintf("USB: No Device!");
    } else if (DeviceNode->IsDisabled()) {
      diag_.DiagPrintf("USB: Re-enabling Device");
      DeviceNode->Enable();
    } else if (Open()) {
      if (CheckRecovered("Opened")) return true;
      Close();
    } else if (cycle % 8 == 7) {
      diag_.DiagPrintf("USB: Resetting Device");
      DeviceNode->Restart();
    }
  }
  diag_.DiagPrintf("USB: Recovery %s *** Failed! ***", Description);
  return false;
}
