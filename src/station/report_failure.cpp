/*
 * Builds the text of a board failure and carries the failure through. ReportFailure stops the
 * board's use, publishes the ending, shows the report and waits for the operator, then has the
 * engine end the run. The Failed button takes the same path as a failing stage.
 */
#include "station/report_failure.h"

#include <cstdio>
#include <utility>

#include "link/self_test_bits.h"
#include "station/run_control.h"
#include "station/run_publishing.h"
#include "station/station.h"
#include "station/station_view.h"
#include "usb/ftdi_access.h"

namespace {
constexpr const char* kSelfTestHeading = "Kelpa board internal self test failure";

// The cast prints a negative result as its 32-bit pattern: 18 gives "12", -1 gives "ffffffff".
std::string SelfTestCodeLine(int32_t cardSelfTest) {
  char code[16];
  std::snprintf(code, sizeof code, "%x", static_cast<uint32_t>(cardSelfTest));
  return std::string("Code ") + code + " returned";
}
}  // namespace

// Zero is no failure either, so a run whose result is still 0 gets no breakdown.
bool SelfTestFailed(int32_t cardSelfTest) {
  return cardSelfTest != 0 && cardSelfTest != kSelfTestPassed;
}

std::string SelfTestFailureText(int32_t cardSelfTest) {
  return std::string(kSelfTestHeading) + ", " + SelfTestCodeLine(cardSelfTest);
}

// The reason is added as it stands, so it must bring its own line break, or the heading joins its
// line. Each mask that shares a bit with the result adds a line.
std::string FailureReportText(const std::string& reason, int32_t cardSelfTest) {
  std::string report = "Failure reason is: " + reason;
  if (SelfTestFailed(cardSelfTest)) {
    report += std::string(kSelfTestHeading) + "\r\n";
    report += "  " + SelfTestCodeLine(cardSelfTest) + "\r\n";
    for (const auto& bit : kSelfTestBits) {
      if (cardSelfTest & bit.Mask) report += std::string(bit.ReportText) + "\r\n";
    }
  }
  return report;
}

void EndBoardUse(Station& s) {
  s.Diag.DiagLogEnabled = false;
  s.LinkActive = 0;
  s.UsbPort->Close();
  s.SetSegmentState(0);
}

StageResult ReportFailure(Station& s, const std::string& reason) {
  EndBoardUse(s);
  const std::string report = FailureReportText(reason, s.Run.Board.CardSelfTest);
  RunEnding ending{RunEnd::Failed, reason, report, std::nullopt, {}};
  const int32_t selfTest = s.Run.Board.CardSelfTest;
  if (SelfTestFailed(selfTest)) {
    ending.SelfTestCode = selfTest;
    ending.SelfTestReason = SelfTestFailureText(selfTest);
  }
  PublishRunEnded(s, std::move(ending));
  s.view.SetProgress(report);
  s.view.SetProgressRed(true);
  s.view.AppendProgressLine("Write the failure reason on a reject tag and attach to the board");
  {
    // The inner scope restarts the timer only after EndRun and the colour reset, so no tick can
    // run the failed stage again.
    const ActionTimerStopped stopped(s.view);
    s.view.ShowFailedModal();
    // Now, not at the next tick: a click on Failed between ticks ends the
    // run as a stage's failure does.
    if (s.Engine) s.Engine->EndRun(s);
    s.view.SetProgressRed(false);
  }
  return StageResult::Failed(reason);
}

void FailButtonClick(Station& s) { ReportFailure(s, "Board failure detected by operator\r\n"); }
