// Windows: where a station keeps its records and its computer's name, in
// UTF-8 (what SQLite and the rest of the records take) whatever the ANSI
// code page, so that a user or computer name outside it still works.
#pragma once

#ifdef _WIN32
#include <string>

// %LOCALAPPDATA%\Dornick Station\records.sqlite3, its folder made when
// missing; empty when there is no such folder.
std::string WindowsRecordsPath();

// %LOCALAPPDATA%\Dornick Station (not made here); empty when there is no
// LOCALAPPDATA.
std::string WindowsStationFolder();

// The computer's name, or empty.
std::string WindowsComputerName();
#endif
