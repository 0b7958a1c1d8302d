// The facts of a station's runs that its records carry, gathered once when
// the records open: the account logged in, the board's kind, and the
// product configuration file's name and digest.
#pragma once

#include <string>

#include "records/recorder/run_recorder.h"

// The file's name (without its folder) and the SHA-256 of its bytes as they
// are on disk; both empty when it cannot be read.
void AddConfigFile(const std::string& path, RunContext* context);

// Everything above: the account from the system, boardBackend as given
// (board_backend::kHardware or kSimulated) and the configuration file at
// configPath.
RunContext StationRunContext(const std::string& configPath, const std::string& boardBackend);
