// Placeholder until the flash tool support lands.
#include "flashtool/step_flash_tool.h"
#include "stages/stage_actions.h"

bool StartFlashTool(Station& s) { return StageNotAvailable(s, "Program the embedded H8"); }
bool WaitForFlashTool(Station&) { return true; }
void StepFlashTool(Station&) {}
