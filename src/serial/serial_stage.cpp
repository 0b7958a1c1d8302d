// Placeholder until the serial number subsystem lands.
#include "stages/stage_actions.h"

bool SetSerialNumberStage(Station& s) { return StageNotAvailable(s, "Set Serial Numner"); }
