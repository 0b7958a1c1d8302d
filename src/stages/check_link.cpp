// "Check the link": 41 batches of 500 numbered frames that the board
// echoes complemented; one wrong echo, or a batch not fully echoed within
// a second, fails the board.
#include "stages/check_link.h"

#include <cstdio>

#include "link/codes.h"
#include "link/usb_surla.h"
#include "station/report_failure.h"
#include "station/station.h"

namespace {
constexpr int kBatchFrames = 500;
constexpr int32_t kPassAbove = 20000;  // frames sent and echoed
constexpr int kBatchLimitMs = 1000;
}  // namespace

StageResult CheckLink(Station& s) {
  auto& board = s.Run.Board;
  // Checked before anything else, so a bad echo fails on the next tick
  // even in the middle of a batch.
  if (board.LinkCheckErrors != 0) {
    char reason[96];
    std::snprintf(reason, sizeof reason, "USB link does not transfer reliably (%d/%d)\r\n",
                  board.LinkCheckErrors, board.LinkCheckExpected);
    return ReportFailure(s, reason);
  }
  if (board.LinkCheckExpected != board.LinkCheckSent) {
    if (s.StageElapsedMs > kBatchLimitMs) {
      return ReportFailure(s, "USB link failed during test\r\n");
    }
    return StageResult::Wait();
  }
  if (board.LinkCheckSent > kPassAbove) return StageResult::Done();

  s.Diag.DiagPrintf("USB Checked to %d\r\n", board.LinkCheckSent);
  s.StageElapsedMs = 0;  // each batch gets its own second
  for (int i = 0; i < kBatchFrames - 1; ++i) {
    s.BoardLink->QueueFrame(link_code::LinkCheck, static_cast<uint32_t>(board.LinkCheckSent++));
  }
  s.BoardLink->QueueFrame(link_code::LinkCheckLast, static_cast<uint32_t>(board.LinkCheckSent++));
  s.BoardLink->Flush();  // the whole batch in one port write
  return StageResult::Wait();
}
