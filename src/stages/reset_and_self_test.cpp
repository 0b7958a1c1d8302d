// "Reset && selftest the board": fetch the board's self-test result. Any
// result passes here; a failed one fails the board at finishing up, after
// the other tests have run.
#include "stages/reset_and_self_test.h"

#include "link/codes.h"
#include "link/usb_surla.h"
#include "station/report_failure.h"
#include "station/station.h"

namespace {
constexpr int kLimitMs = 5000;
}

StageResult ResetAndSelfTest(Station& s) {
  auto& board = s.Run.Board;
  if (s.StageElapsedMs > kLimitMs) {
    return ReportFailure(s, "Kelpa board fails to run self test\r\n");
  }
  if (board.CardSelfTest != 0) {
    board.LinkCheckSent = 0;
    board.LinkCheckExpected = 0;
    board.LinkCheckErrors = 0;
    return StageResult::Done();
  }
  s.BoardLink->QueueFrame(link_code::Idle, link_code::IdleValue);
  s.BoardLink->QueueFrame(link_code::Enquiry, link_code::CardSelfTest);
  s.BoardLink->Flush();
  return StageResult::Wait();
}
