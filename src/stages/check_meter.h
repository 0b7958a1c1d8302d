// "Check the board" (meter): the board must see its serial meter.
#pragma once

#include "station/stage_result.h"

struct Station;

StageResult CheckMeter(Station& s);
