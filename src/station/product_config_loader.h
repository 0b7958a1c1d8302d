// The product configuration: Dornick.csv read into Station::ProductConfigs
// and the operator's choice of variant in SelConfig.
#pragma once

#include <optional>

#include "station/startup_failure.h"

struct Station;
class ReadCSV;

// Reads every four-field line of the open reader into ProductConfigs (row
// 0 is the header line), sets ConfigCount and fills the SelConfig list with
// rows 1 and up. A line with more or fewer than four fields that is followed
// by further lines, or a configuration line beyond the table's 200 rows,
// gives "Error in Line <row>, Part <part number>" and leaves the list empty.
// An incomplete last line, or one without a line break, is dropped.
std::optional<StartupFailure> LoadProductConfigs(Station& s, ReadCSV& reader);

// The operator picked entry `index` (counted from 0) of SelConfig.
void SelConfigSelect(Station& s, int index);

// The text HWType shows for a row: "Lite", "12V" or "USB Power".
const char* HardwareTypeText(bool isLite, bool is12V);
