// "Check the board" (ccTalk): the board must find at least one acceptor
// and one dispenser on its ccTalk bus.
#include "stages/check_cc_talk.h"

#include "link/board_status.h"
#include "link/codes.h"
#include "link/usb_surla.h"
#include "station/report_failure.h"
#include "station/station.h"

namespace {
constexpr int kLimitMs = 3000;
}  // namespace

StageResult CheckCcTalk(Station& s) {
  auto& board = s.Run.Board;
  if (board.AcceptorCount != 0 && board.DispenserCount != 0) {
    board.MeterStatus = kNoMeterYet;
    s.Diag.DiagPrintf("Look for meter\r\n");
    return StageResult::Done();
  }
  if (s.StageElapsedMs > kLimitMs) {
    if (board.AcceptorCount == 0 && board.DispenserCount == 0) {
      return ReportFailure(s, "No cctalk peripherals\r\n");
    }
    if (board.DispenserCount == 0) return ReportFailure(s, "No hopper\r\n");
    return ReportFailure(s, "No acceptor\r\n");
  }
  s.BoardLink->QueueFrame(link_code::Enquiry, link_code::AcceptorCount);
  s.BoardLink->QueueFrame(link_code::Enquiry, link_code::DispenserCount);
  s.BoardLink->Flush();
  return StageResult::Wait();
}
