// Where a station keeps its records and what it calls itself in them.
#pragma once

#include <string>

// The records file in the user's own data folder on this computer (never
// the shared data directory: the file must not live on a network share):
// %LOCALAPPDATA%\Dornick Station\records.sqlite3 on Windows,
// $XDG_DATA_HOME/dornick-station/records.sqlite3 (or ~/.local/share/...)
// elsewhere. The folder is made when missing. Empty when no folder is known.
std::string DefaultRecordsPath();

// The user's own folder for what a program keeps between its starts:
// %LOCALAPPDATA%\Dornick Station on Windows, $XDG_STATE_HOME/dornick-station
// (or ~/.local/state/...) elsewhere; empty when no folder is known. Not
// made here: only what writes there makes it.
std::string DefaultStateFolder();

// STATION_NAME if set, else the computer's name.
std::string StationName();

// The environment variable that holds a line server's connection string.
constexpr const char* kRecordsServerVariable = "STATION_RECORDS_SERVER";
