// "Finishing up": end the board's use of the link and the port, then give
// the verdict. A passed board's result line becomes the last row's title.
#include "stages/finish_up.h"

#include "link/code_version.h"
#include "link/codes.h"
#include "link/self_test_bits.h"
#include "link/usb_surla.h"
#include "station/report_failure.h"
#include "station/run_publishing.h"
#include "station/station.h"
#include "station/station_view.h"
#include "usb/ftdi_access.h"

namespace {
constexpr int32_t kKnownApplication = 1;
constexpr int32_t kNoApplication = 0;

void SetResultLine(Station& s, int32_t codeVersion) {
  s.Run.FinalStageText = "Kelpa board finished. S/W version " + CodeVersionText(codeVersion) + ".";
}
}  // namespace

StageResult FinishUp(Station& s) {
  const auto& board = s.Run.Board;
  const bool selfTestPassed = board.CardSelfTest == kSelfTestPassed;
  if (selfTestPassed) {
    s.BoardLink->QueueFrame(link_code::Enquiry, link_code::SelfTestPassed);
    s.BoardLink->Flush();
  }
  EndBoardUse(s);

  if (!selfTestPassed) {
    return ReportFailure(s, "");  // the report is the self-test breakdown
  }
  switch (board.ApplicationId) {
    case kKnownApplication:
      SetResultLine(s, board.CodeVersion);
      PublishRunEnded(s, {RunEnd::Passed, {}, {}, std::nullopt, {}});
      s.view.ShowPassed();
      break;
    case kNoApplication:
      // A title of its own, never the previous board's result line.
      s.Run.FinalStageText = "Kelpa board finished. Application not identified";
      PublishRunEnded(s, {RunEnd::Passed, {}, {}, std::nullopt, {}});
      s.view.ShowPassed();
      break;
    default:
      return ReportFailure(s, "  Unknown software loaded\r\n");
  }
  return StageResult::Done();
}
