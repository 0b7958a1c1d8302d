#include "station/report_failure.h"

#include <cstdio>

#include "link/self_test_bits.h"
#include "station/run_observer.h"
#include "station/station.h"
#include "station/station_view.h"
#include "usb/ftdi_access.h"

std::string FailureReportText(const std::string& reason, int32_t cardSelfTest) {
  std::string report = "Failure reason is: " + reason;
  if (cardSelfTest != 0 && cardSelfTest != kSelfTestPassed) {
    char code[16];
    std::snprintf(code, sizeof code, "%x", static_cast<uint32_t>(cardSelfTest));
    report += "Kelpa";
    report += " board internal self test failure\r\n";
    report += std::string("  Code ") + code + " returned\r\n";
    for (const auto& bit : kSelfTestBits) {
      if (cardSelfTest & bit.Mask) report += std::string(bit.ReportText) + "\r\n";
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
