// Where the flash tool and its files are, for this system. On Windows the
// tool's fixed places; elsewhere their equivalents under the user's
// configuration directory. The environment may point elsewhere (tests, the
// substitute tool):
//   STATION_FLASH_INI       the tool's INI file
//   STATION_FLASH_SETTINGS  the settings file used when the INI names none
//   STATION_FLASH_PROGRAM   the tool's program
#pragma once

#include <functional>

#include "station/station.h"

// Looks up one environment variable; null when it is not set.
using EnvLookup = std::function<const char*(const char* name)>;

FlashToolPaths FlashToolPathsFrom(const EnvLookup& env);
FlashToolPaths FlashToolPathsFromEnvironment();
