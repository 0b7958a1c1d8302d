// "Check the link": a stream of link checks, counted for errors.
#pragma once

#include "station/stage_result.h"

struct Station;

StageResult CheckLink(Station& s);
