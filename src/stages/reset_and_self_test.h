// "Reset && selftest the board": the board runs its self test and reports
// the result.
#pragma once

#include "station/stage_result.h"

struct Station;

StageResult ResetAndSelfTest(Station& s);
