// "Manual switch check" (retest only, Lite units only): the operator
// presses and releases the two switches in turn while the station watches
// what the board reports. There is no time limit; a switch that does not
// work is failed with the Failed button.
#include "stages/manual_switch_check.h"

#include "link/codes.h"
#include "link/usb_surla.h"
#include "station/station.h"
#include "station/station_view.h"

namespace {
constexpr int32_t kSwitchMask = 3;
constexpr int32_t kSwitch1 = 1;
constexpr int32_t kSwitch2 = 2;
}  // namespace

StageResult ManualSwitchCheck(Station& s) {
  if (s.Run.Board.Checksum != kLiteChecksum) return StageResult::Done();

  const int32_t pressed = s.Run.Board.Switches & kSwitchMask;
  switch (s.Run.Units.Of<SwitchCheckState>().Step) {
    case SwitchCheckStep::NotAsked:
      s.view.SetProgress("Press Switch 1\r\nClick on Failed if that doesn't work");
      s.Run.Units.Of<SwitchCheckState>().Step = SwitchCheckStep::Awaiting1;
      break;
    case SwitchCheckStep::Awaiting1:
      if (pressed == kSwitch1) {
        s.view.SetProgress(
            "Release switch 1 & Press switch 2\r\nClick on Failed if that doesn't work");
        s.Run.Units.Of<SwitchCheckState>().Step = SwitchCheckStep::Awaiting2;
      }
      break;
    case SwitchCheckStep::Awaiting2:
      if (pressed == kSwitch2) {
        s.view.SetProgress("Release switch 2\r\nClick on Failed if that doesn't work");
        s.Run.Units.Of<SwitchCheckState>().Step = SwitchCheckStep::AwaitingRelease;
      }
      break;
    case SwitchCheckStep::AwaitingRelease:
      if (pressed == 0) return StageResult::Done();
      break;
    default:
      break;
  }
  s.BoardLink->QueueFrame(link_code::Enquiry, link_code::Switches);
  s.BoardLink->Flush();
  return StageResult::Wait();
}
