// Placeholder until EEPROM programming lands.
#include "stages/stage_actions.h"

bool ProgramUsbInterface(Station& s) { return StageNotAvailable(s, "Program the USB Interface"); }
