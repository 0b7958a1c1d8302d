// Where a station keeps its records and what it calls itself in them.
#pragma once

#include <string>

// The records file in the user's own data folder on this computer (never
// the shared data directory: the file must not live on a network share):
// %LOCALAPPDATA%\Dornick Station\records.sqlite3 on Windows,
// $XDG_DATA_HOME/dornick-station/records.sqlite3 (or ~/.local/share/...)
// elsewhere. The folder is made when missing. Empty when no folder is known.
std::string DefaultRecordsPath();

// STATION_NAME if set, else the computer's name.
std::string StationName();

// The environment variable that holds a line server's connection string.
constexpr const char* kRecordsServerVariable = "STATION_RECORDS_SERVER";
