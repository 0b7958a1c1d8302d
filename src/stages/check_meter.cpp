// "Check the board" (meter): the board must report its serial meter. The
// ccTalk check before it set MeterStatus to 1; any other reported value
// means a meter was found.
#include "stages/check_meter.h"

#include "link/board_status.h"
#include "link/codes.h"
#include "link/usb_surla.h"
#include "station/report_failure.h"
#include "station/station.h"

namespace {
constexpr int kLimitMs = 20000;
}  // namespace

StageResult CheckMeter(Station& s) {
  if (s.Run.Board.MeterStatus != kNoMeterYet) {
    s.Diag.DiagPrintf("Meter found\r\n");
    return StageResult::Done();
  }
  if (s.StageElapsedMs > kLimitMs) {
    return ReportFailure(s, "No Serial Meter\r\n");
  }
  s.BoardLink->QueueFrame(link_code::Enquiry, link_code::MeterStatus);
  s.BoardLink->Flush();
  return StageResult::Wait();
}
