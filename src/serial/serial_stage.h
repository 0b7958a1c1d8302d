// The stage that writes the board's serial number, in both stage tables.
#pragma once

#include "station/stage_result.h"

struct Station;

// The stage's row id in both tables (RowEntered::StageId).
inline constexpr const char kSetSerialStageId[] = "set-serial";

StageResult SetSerialNumberStage(Station& s);
