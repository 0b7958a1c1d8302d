// One step of the flash tool automation, run by the action timer before
// the current stage while FlashToolState is Running.
#pragma once

struct Station;

void StepFlashTool(Station& s);
