// "Program the USB Interface": programs the USB chip's EEPROM with the board's
// description and the chip serial, opens the link, and checks the chip
// kind against the variant's power arrangement.
#pragma once

#include "station/stage_result.h"

struct Station;

StageResult ProgramUsbInterface(Station& s);
