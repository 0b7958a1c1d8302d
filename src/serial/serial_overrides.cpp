// Until the overrides land, both buttons only fold the window back to its
// compact size, as every path through them ends.
#include "serial/serial_overrides.h"

#include "station/station.h"
#include "station/station_view.h"

void ChangeButtonClick(Station& s) { s.view.SetWindowHeight(s.CompactHeight); }
void ChangeAllButtonClick(Station& s) { s.view.SetWindowHeight(s.CompactHeight); }
