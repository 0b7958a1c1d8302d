#include "station/report_failure.h"

#include <cstdio>

#include "station/run_observer.h"
#include "station/station.h"
#include "station/station_view.h"
#include "usb/ftdi_access.h"

namespace {
struct SelfTestBit {
  int32_t mask;
  const char* text;
};
constexpr SelfTestBit kSelfTestBits[] = {
    {0x002, "  - Memory fail"},
    {0x004, "  - Leds & switches fail"},
    {0x008, "  - MDB interface fail"},
    {0x010, "  - ccTalk interface fail"},
    {0x020, "  - RS232 interface fail"},
    {0x040, "  - ?????"},
    {0x080, "  - e2prom fail"},
    {0x100, "  - Power fail"},
    {0x200, "  - Program Checksum fail"},
};
}  // namespace

std::string FailureReportText(const std::string& reason, int32_t cardSelfTest) {
  std::string report = "Failure reason is: " + reason;
  if (cardSelfTest != 0 && cardSelfTest != 1) {
    char code[16];
    std::snprintf(code, sizeof code, "%x", static_cast<uint32_t>(cardSelfTest));
    report += "Kelpa";
    report += " board internal self test failure\r\n";
    report += std::string("  Code ") + code + " returned\r\n";
    for (const auto& bit : kSelfTestBits) {
      if (cardSelfTest & bit.mask) report += std::string(bit.text) + "\r\n";
    }
  }
  return report;
}

void ReportFailure(Station& s, const std::string& reason) {
  s.Diag.DiagLogEnabled = false;
  s.LinkActive = 0;
  s.UsbPort->Close();
  s.SetSegmentState(0);
  const std::string report = FailureReportText(reason, s.BoardStatus.CardSelfTest);
  if (s.Runs) s.Runs->RunEnded(s, RunEnd::Failed, reason, report);
  s.view.SetProgress(report);
  s.view.SetProgressRed(true);
  s.view.AppendProgressLine("Write the failure reason on a reject tag and attach to the board");
  s.view.SetActionTimerEnabled(false);
  s.view.ShowFailedModal();
  s.CurrentStage = s.LastStage;
  s.view.SetProgressRed(false);
  s.view.SetActionTimerEnabled(true);
  s.NextPressed = 1;
}

void FailButtonClick(Station& s) { ReportFailure(s, "Board failure detected by operator\r\n"); }
