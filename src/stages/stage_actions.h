// The board test stages and the USB chip stage: the steps of the two stage
// tables' units, each called once per action tick until it is done or has
// failed.
#pragma once

#include "station/stage_result.h"

struct Station;

StageResult ProgramUsbInterface(Station& s);
StageResult StartAndTestBoard(Station& s);
StageResult ResetAndSelfTest(Station& s);
StageResult CheckLink(Station& s);
StageResult CheckCcTalk(Station& s);
StageResult CheckMeter(Station& s);
StageResult ManualSwitchCheck(Station& s);
StageResult FinishUp(Station& s);
