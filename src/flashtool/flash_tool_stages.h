// The new-board table's flash tool stages: start the tool, then wait while
// the flash tool automation (StepFlashTool) drives it.
#pragma once

struct Station;

bool StartFlashTool(Station& s);
bool WaitForFlashTool(Station& s);
