// "Check the board" (ccTalk): the board must see a coin acceptor and a hopper.
#pragma once

#include "station/stage_result.h"

struct Station;

StageResult CheckCcTalk(Station& s);
