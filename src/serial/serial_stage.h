// The stage that writes the board's serial number, in both stage tables.
#pragma once

#include <cstdint>

#include "station/stage_result.h"

struct Station;

// The stage's row id in both tables (RowEntered::StageId).
inline constexpr const char kSetSerialStageId[] = "set-serial";

enum class SerialStageStep : uint8_t {
  NotAssigned = 0,  // the number is still to be chosen and written
  // 1 is no step: the stage only flushes the link on it.
  AwaitingCard = 2,  // written; until the card reports it back
};

// The unit's state in a run: Run.Units.Of<SerialStageState>().
struct SerialStageState {
  SerialStageStep Step = SerialStageStep::NotAssigned;
};

StageResult SetSerialNumberStage(Station& s);
