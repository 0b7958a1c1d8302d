// The stage "Program the USB Interface": writes the station's identity into
// the board's USB chip, keeps the chip open as the station's port and
// checks the kind of chip against the chosen variant's power arrangement.
#include "stages/program_usb_interface.h"

#include "station/report_failure.h"
#include "station/station.h"
#include "usb/ftdi_access.h"
#include "usb/program_data.h"

StageResult ProgramUsbInterface(Station& s) {
  s.Run.Board.CardSelfTest = 0;
  s.Run.Board.CardSerialNumber = kSerialNotReported;
  s.Run.Board.ReplySeen = 0;

  s.Diag.DiagLogEnabled = true;

  if (!s.UsbPort->ProgramEeprom(kBoardUsbDescription, s.SelectedChipSerial.c_str())) {
    return ReportFailure(s, "Unable to program FTDI USB chip.\r\n");
  }

  s.LinkActive = 1;

  const bool is12V = s.Selected().Is12V;
  if (s.UsbPort->DeviceType == d2xx::FT_DEVICE_BM && !is12V) {
    return ReportFailure(s, "12V Powered device attached\r\n");
  }
  if (s.UsbPort->DeviceType == d2xx::FT_DEVICE_232R && is12V) {
    return ReportFailure(s, "USB Powered or Lite device attached\r\n");
  }
  return StageResult::Done();
}
