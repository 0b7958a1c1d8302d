// Minimal port until the full driver handling lands: it can close a unit
// and refuses everything else, so no stage can pass on it.
#include "usb/ftdi_access.h"

#include "diag/diag_log.h"

FTDIAccess::FTDIAccess(DiagLog& diag, Clock& clock, DeviceNodes& nodes, FtDriver& driver,
                       const char* description, int vendorId, int productId, int baud)
    : USBAccess(diag, clock, nodes, description, vendorId, productId),
      BaudRate(baud),
      driver_(driver) {}

FTDIAccess::~FTDIAccess() { Close(); }

bool FTDIAccess::Open() {
  ++OpenCount;
  return false;
}

void FTDIAccess::Close() {
  LastStatus = driver_.FT_Close(Handle);
  Handle = nullptr;
  IsOpen = 0;
  diag_.DiagPrintf("%s Closed", Description);
}

bool FTDIAccess::CheckRecovered(const char*) { return false; }
void FTDIAccess::ResetChip() {}
bool FTDIAccess::SetPort(int, int, int, int) { return false; }
bool FTDIAccess::Write(const uint8_t*, int) { return false; }
int FTDIAccess::Read(uint8_t*, int) { return 0; }
bool FTDIAccess::ProgramEeprom(const char*, const char*) { return false; }
