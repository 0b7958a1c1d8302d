// "Manual switch check" (retest only, Lite units only): the operator presses
// and releases the two switches in turn while the station watches.
#pragma once

#include <cstdint>

#include "station/stage_result.h"

struct Station;

enum class SwitchCheckStep : uint8_t {
  NotAsked,
  Awaiting1,        // switch 1 pressed
  Awaiting2,        // switch 2 pressed
  AwaitingRelease,  // both released
};

// The unit's state in a run: Run.Units.Of<SwitchCheckState>().
struct SwitchCheckState {
  SwitchCheckStep Step = SwitchCheckStep::NotAsked;
};

StageResult ManualSwitchCheck(Station& s);
