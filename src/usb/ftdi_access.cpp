/*
 * Drives one serial port through the FTDI driver and keeps it usable when driver calls fail. Open
 * narrows the driver's unit list to one free, matching unit, opens it and applies the stored line
 * settings; only then is IsOpen set. Write and Read make their transfers through CallWithRecovery,
 * which relies on the inherited Recover, and that calls back into ResetChip, Close, Open and
 * CheckRecovered here. Handle and LastStatus are shared by these steps, so a recovery can replace
 * Handle in the middle of a transfer. ProgramEeprom takes a separate path without any matching.
 */
#include "usb/ftdi_access.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "diag/diag_log.h"
#include "platform/clock.h"
#include "platform/eeprom_limits.h"
#include "usb/program_data.h"

using namespace d2xx;

namespace {

// printf into a string, for the texts Read reports.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

void PrintOnStdout(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

FTDIAccess::FTDIAccess(DiagLog& diag, Clock& clock, DeviceNodes& nodes, FtDriver& driver,
                       const char* description, int vendorId, int productId, int baud)
    : USBAccess(diag, clock, nodes, description, vendorId, productId),
      BaudRate(baud),
      driver_(driver),
      readErrors_(PrintOnStdout) {}

// Close runs whatever IsOpen says, so a unit that ProgramEeprom left open in Handle is released
// too.
FTDIAccess::~FTDIAccess() { Close(); }

void FTDIAccess::SetReadErrorSink(TextSink sink) {
  // An empty sink is replaced because Read calls the sink without testing it, and calling an empty
  // std::function throws.
  readErrors_ = sink ? std::move(sink) : TextSink(PrintOnStdout);
}

const char* FTDIAccess::DeviceTypeText(int32_t type) {
  switch (type) {
    case FT_DEVICE_BM:
      return "Revison 3 (Original)";
    case FT_DEVICE_232R:
      return "Revision 4 (USB Powered)";
    default:
      return "Not recognised";
  }
}

// Each call counts, successful or not, because OpenUnit times its node restart by OpenCount. A
// VendorId of 0 skips the device-node check here and the ID comparison in ChooseUnit. With no
// units listed, ChooseUnit returns -1 and the port is logged as not found.
bool FTDIAccess::Open() {
  ++OpenCount;
  if (IsOpen) Close();
  if (VendorId != 0 && !DeviceNodeReady()) return false;

  FT_DEVICE_LIST_INFO_NODE units[kMaxUnits] = {};
  const int listed = ListUnits(units);
  if (listed < 0) return false;
  const int taken = ChooseUnit(units, listed);
  if (taken < 0) {
    diag_.DiagPrintf("%s not found", Description);
    return false;
  }
  return OpenUnit(taken, units[taken]) && SetUpOpenUnit();
}

bool FTDIAccess::DeviceNodeReady() {
  if (!DeviceNode->Find()) {
    diag_.DiagPrintf("No matching USB Device");
    return false;
  }
  if (DeviceNode->IsDisabled()) {
    DeviceNode->Enable();
    clock_.SleepMs(kEnableWaitMs);
    if (DeviceNode->IsDisabled()) {
      diag_.DiagPrintf("USB Device Disabled!");
      return false;
    }
  }
  return true;
}

int FTDIAccess::ListUnits(FT_DEVICE_LIST_INFO_NODE (&units)[kMaxUnits]) {
  DWORD count = 0;
  LastStatus = driver_.FT_CreateDeviceInfoList(&count);
  if (LastStatus != FT_OK) {
    diag_.DiagPrintf("USB: Error %d getting device count", static_cast<int>(LastStatus));
    return -1;
  }
  if (count > kMaxUnits) {
    diag_.DiagPrintf("USB: More than 100 (%dFTID devices", static_cast<int>(count));
    return -1;
  }
  count = kMaxUnits;  // the room in the list
  LastStatus = driver_.FT_GetDeviceInfoList(units, &count);
  if (LastStatus != FT_OK) {
    diag_.DiagPrintf("USB: Error %d getting device list", static_cast<int>(LastStatus));
    return -1;
  }
  // The driver has changed count to the number it filled in; the cap keeps ChooseUnit inside the
  // array whatever it reports.
  return static_cast<int>(std::min<DWORD>(count, kMaxUnits));
}

int FTDIAccess::ChooseUnit(FT_DEVICE_LIST_INFO_NODE* units, int listed) {
  for (int i = 0; i < listed; ++i) {
    FT_DEVICE_LIST_INFO_NODE& unit = units[i];
    unit.SerialNumber[sizeof unit.SerialNumber - 1] = '\0';
    unit.Description[sizeof unit.Description - 1] = '\0';
    // The vendor is the upper half of the ID and the product the lower: 0x12345678 gives 0x1234
    // and 0x5678.
    const int unitVendor = static_cast<int>(unit.ID >> 16 & 0xFFFF);
    const int unitProduct = static_cast<int>(unit.ID & 0xFFFF);
    if (unit.Flags & FT_FLAGS_OPENED) {
      diag_.DiagPrintf("USB: Device %d not available", i);
    } else if (VendorId != 0 && (unitProduct != ProductId || unitVendor != VendorId)) {
      diag_.DiagPrintf("USB: Unit %d Not %s, ID: 0x%04x 0x%04x", i, Description, unitVendor,
                       unitProduct);
      diag_.DiagPrintf("%s", "");
    } else if (WantedSerial[0] != '\0' && std::strcmp(unit.SerialNumber, WantedSerial) != 0) {
      diag_.DiagPrintf("USB: Serial number <%s> not <%s>", unit.SerialNumber, WantedSerial);
    } else {
      return i;
    }
  }
  return -1;
}

bool FTDIAccess::OpenUnit(int index, const FT_DEVICE_LIST_INFO_NODE& unit) {
  diag_.DiagPrintf("USB: Unit %d, ID: 0x%04x 0x%04x", index,
                   static_cast<int>(unit.ID >> 16 & 0xFFFF), static_cast<int>(unit.ID & 0xFFFF));
  diag_.DiagPrintf("    Description: %s", unit.Description);
  diag_.DiagPrintf("      Serial No: %s", unit.SerialNumber);

  LastStatus = driver_.FT_Open(index, &Handle);
  // OpenCount was raised at the start of Open, so a restart can fall on calls 7, 15, 23 and so on,
  // and only if that very call fails this way with no serial number wanted. It does not rescue the
  // attempt: LastStatus still holds the error, so false is returned and a later Open has to
  // succeed.
  if (LastStatus == FT_INVALID_HANDLE && OpenCount % 8 == 7 && WantedSerial[0] == '\0') {
    DeviceNode->Restart();
  }
  if (LastStatus != FT_OK) {
    Handle = nullptr;
    diag_.DiagPrintf("       Open failed %d", static_cast<int>(LastStatus));
    return false;
  }
  return true;
}

bool FTDIAccess::SetUpOpenUnit() {
  ReadDeviceInfo();
  diag_.DiagPrintf("           Type: %s", DeviceTypeText(DeviceType));

  driver_.FT_SetLatencyTimer(Handle, static_cast<UCHAR>(Latency));
  diag_.DiagPrintf("        Latency: %d", Latency);

  if (!SetPort(BaudRate, DataBits, StopBits, Parity)) {
    diag_.DiagPrintf("SetPort failed");
    driver_.FT_Close(Handle);
    Handle = nullptr;
    return false;
  }
  IsOpen = 1;
  return true;
}

void FTDIAccess::ReadDeviceInfo() {
  // Starting from the current DeviceType means that a failed query which writes nothing leaves the
  // last known type in place.
  FT_DEVICE type = static_cast<FT_DEVICE>(DeviceType);
  DWORD id = 0;
  LastStatus =
      driver_.FT_GetDeviceInfo(Handle, &type, &id, ReportedSerial, ReportedDescription, nullptr);
  ReportedSerial[sizeof ReportedSerial - 1] = '\0';
  ReportedDescription[sizeof ReportedDescription - 1] = '\0';
  DeviceType = static_cast<int32_t>(type);
}

bool FTDIAccess::SetPort(int baud, int dataBits, int stopBits, int parity) {
  // The settings are stored before the driver is asked, so the reopening done by Recover applies
  // the latest ones, even after a SetPort that failed.
  BaudRate = baud;
  DataBits = dataBits;
  StopBits = stopBits;
  Parity = parity;

  LastStatus = driver_.FT_ResetDevice(Handle);
  if (LastStatus != FT_OK) {
    diag_.DiagPrintf("SetPort Reset failed %d", static_cast<int>(LastStatus));
    return false;
  }
  LastStatus = driver_.FT_SetBaudRate(Handle, static_cast<ULONG>(baud));
  if (LastStatus != FT_OK) {
    diag_.DiagPrintf("SetPort Baud failed %d", static_cast<int>(LastStatus));
    return false;
  }
  LastStatus =
      driver_.FT_SetDataCharacteristics(Handle, static_cast<UCHAR>(dataBits),
                                        static_cast<UCHAR>(stopBits), static_cast<UCHAR>(parity));
  if (LastStatus != FT_OK) {
    diag_.DiagPrintf("SetPort Bits failed %d", static_cast<int>(LastStatus));
    return false;
  }
  LastStatus = driver_.FT_SetFlowControl(Handle, 0, 0, 0);
  if (LastStatus != FT_OK) {
    diag_.DiagPrintf("SetPort Flow failed %d", static_cast<int>(LastStatus));
    return false;
  }
  // A failure here does not fail SetPort, but its status stays in LastStatus, where CheckRecovered
  // finds it after a reopen. The purge then discards what is queued in both directions, so bytes
  // from before the setup are not taken for new data.
  LastStatus = driver_.FT_SetChars(Handle, 0, 0, 0, 0);
  driver_.FT_Purge(Handle, FT_PURGE_RX | FT_PURGE_TX);
  return true;
}

void FTDIAccess::Close() {
  LastStatus = driver_.FT_Close(Handle);
  Handle = nullptr;
  IsOpen = 0;
  diag_.DiagPrintf("%s Closed", Description);
}

void FTDIAccess::ResetChip() {
  diag_.DiagPrintf("FTDI Chip recovery");
  LastStatus = driver_.FT_ResetDevice(Handle);
}

// Judges two statuses: LastStatus, left by the step just tried (ResetChip or Open), and that of a
// fresh FT_GetStatus. It must therefore follow that step with no other driver status recorded in
// between. The log shows both, 0/0 when the port works again.
bool FTDIAccess::CheckRecovered(const char* stepText) {
  DWORD rx = 0, tx = 0, events = 0;
  const FT_STATUS status = driver_.FT_GetStatus(Handle, &rx, &tx, &events);
  diag_.DiagPrintf("USB: %s Recovery: %s %d/%d", Description, stepText,
                   static_cast<int>(LastStatus), static_cast<int>(status));
  if (LastStatus != FT_OK || status != FT_OK) return false;
  diag_.DiagPrintf("USB: %s Recovery fixed", Description);
  return true;
}

bool FTDIAccess::CallWithRecovery(int& recoveries, const std::function<FT_STATUS()>& call,
                                  const std::function<void(Failure, FT_STATUS)>& report) {
  // With recoveries starting at 0, a call that never succeeds is made four times: the first three
  // failures are each followed by a recovery, the fourth is reported as StillFailing. The caller
  // owns the counter, so the limit spans all driver calls of one Write or Read. The call must read
  // Handle afresh each time, as Recover may have reopened the unit.
  for (FT_STATUS status = call(); status != FT_OK; status = call()) {
    report(Failure::Call, status);
    if (recoveries == kMaxRecoveriesPerCall) {
      report(Failure::StillFailing, status);
      return false;
    }
    if (!Recover()) {
      report(Failure::RecoveryFailed, status);
      return false;
    }
    ++recoveries;
  }
  return true;
}

// A unit that takes no bytes would otherwise hold the station forever.
bool FTDIAccess::Write(const uint8_t* bytes, int length) {
  int recoveries = 0;
  DWORD rx = 0, tx = 0, events = 0;
  // Only the status matters here, not the counts; a recovery at this point uses up one of the
  // three allowed for the whole Write.
  LastStatus = driver_.FT_GetStatus(Handle, &rx, &tx, &events);
  if (LastStatus != FT_OK) {
    diag_.DiagPrintf("USB WR: Get Queue Status on %s failed %d!", Description,
                     static_cast<int>(LastStatus));
    if (!Recover()) return false;
    ++recoveries;
  }

  DWORD remaining = length > 0 ? static_cast<DWORD>(length) : 0;
  int stalled = 0;
  while (remaining > 0) {
    DWORD written = 0;
    const bool taken = CallWithRecovery(
        recoveries,
        [&] {
          // Cleared for each attempt so that a count left by a failed one is not taken as
          // progress.
          written = 0;
          return LastStatus = driver_.FT_Write(Handle, bytes, remaining, &written);
        },
        [&](Failure failure, FT_STATUS status) {
          if (failure == Failure::Call) {
            diag_.DiagPrintf("Write failed %d!", static_cast<int>(status));
          } else if (failure == Failure::StillFailing) {
            diag_.DiagPrintf("USB WR: %s still failing after %d recoveries", Description,
                             recoveries);
          }
        });
    if (!taken) return false;
    written = std::min(written, remaining);
    if (written == 0) {
      // A write that takes only part of the data is progress and resets the count. For 10 bytes,
      // writes taking 4, 0, 0 and 6 succeed; a third 0 in a row would give up with 6 bytes unsent.
      if (++stalled == kMaxStalledWrites) {
        diag_.DiagPrintf("USB WR: %s takes no data, %d bytes not written", Description,
                         static_cast<int>(remaining));
        return false;
      }
    } else {
      stalled = 0;
    }
    bytes += written;
    remaining -= written;
  }
  return true;
}

// The driver statuses of a read are not recorded in LastStatus.
int FTDIAccess::Read(uint8_t* buffer, int capacity) {
  const TextSink& say = readErrors_;
  int recoveries = 0;
  DWORD waiting = 0;
  const bool queried = CallWithRecovery(
      recoveries,
      [&] {
        waiting = 0;
        return driver_.FT_GetQueueStatus(Handle, &waiting);
      },
      [&](Failure failure, FT_STATUS status) {
        if (failure == Failure::Call) {
          say(Format("USB RD: Get Queue Status on %s failed %d!", Description,
                     static_cast<int>(status)));
        } else if (failure == Failure::StillFailing) {
          say(Format("USB: %s still failing after %d recoveries\n", Description, recoveries));
        } else {
          say(Format("USB: %s Recovery Failed\n", Description));
        }
      });
  if (!queried) return -1;
  // The capacity test has to precede the cast below, which would turn a negative capacity into a
  // huge count. Callers can tell an idle port (0) from a failed one (-1).
  if (waiting == 0 || capacity <= 0) return 0;

  // Asking for no more than is queued keeps FT_Read from waiting for bytes still to come: with 300
  // waiting and room for 64, it asks for 64 and leaves 236 for the next Read.
  const DWORD wanted = std::min(waiting, static_cast<DWORD>(capacity));
  DWORD got = 0;
  const bool read = CallWithRecovery(
      recoveries,
      [&] {
        got = 0;
        return driver_.FT_Read(Handle, buffer, wanted, &got);
      },
      [&](Failure failure, FT_STATUS status) {
        if (failure == Failure::Call) {
          say(Format("USB: Read returned error status %d!\n", static_cast<int>(status)));
        } else if (failure == Failure::StillFailing) {
          say(Format("USB: %s still failing after %d recoveries\n", Description, recoveries));
        } else {
          say("USB: Read Recovery Failed\n");
        }
      });
  if (!read) return -1;
  return static_cast<int>(std::min(got, wanted));
}

// Unit 0 of the driver's list is programmed, whatever it is: a new board's
// chip carries no identity yet to match on.
bool FTDIAccess::ProgramEeprom(const char* description, const char* serialNumber) {
  diag_.DiagPrintf("Programming Generic FTDI USB unit... ");

  // The texts must fit every chip the station may meet; checked before the
  // unit is touched so a refused record leaves nothing half-written.
  const std::string problem = EepromTextProblem(EepromLimitsForAnyChip(), kEepromManufacturer,
                                                kEepromManufacturerId, description, serialNumber);
  if (!problem.empty()) {
    diag_.DiagPrintf("%s", problem.c_str());
    return false;
  }

  LastStatus = driver_.FT_Open(0, &Handle);
  if (LastStatus != FT_OK) {
    Handle = nullptr;
    diag_.DiagPrintf("Device Open failed %d", static_cast<int>(LastStatus));
    return false;
  }
  diag_.DiagPrintf("success");

  // ProgramData keeps the caller's two text pointers after this method returns, so it must not be
  // used again once those texts are gone.
  FillProgramData(ProgramData, VendorId, ProductId, description, serialNumber);
  LastStatus = driver_.FT_EE_Program(Handle, &ProgramData);
  if (LastStatus != FT_OK) {
    driver_.FT_Close(Handle);
    Handle = nullptr;
    diag_.DiagPrintf("Failed to Program EEPROM");
    return false;
  }
  ReadDeviceInfo();
  return true;
}
