// The new-board table's flash tool stages: start the tool, then wait while
// the flash tool automation (StepFlashTool) drives it.
#pragma once

#include "station/stage_result.h"

struct Station;

StageResult StartFlashTool(Station& s);
StageResult WaitForFlashTool(Station& s);
