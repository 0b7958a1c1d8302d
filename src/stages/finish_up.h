// "Finishing up": the board's use ends, and a board whose self test passed
// and whose software is known has passed; any other is failed.
#pragma once

#include "station/stage_result.h"

struct Station;

StageResult FinishUp(Station& s);
