// The stage that writes the board's serial number, in both stage tables.
#pragma once

struct Station;

bool SetSerialNumberStage(Station& s);
