// "Start && test the board": the board must answer on the link, identify
// itself, be the chosen variant (Lite or not), and show the serial number
// it already holds.
#pragma once

#include <cstdint>

#include "station/stage_result.h"

struct Station;

enum class StartTestStep : uint8_t {
  AwaitingSerial,  // until the board reports its number
  AskedDetails,    // checksum, application, code version asked once
};

// The unit's state in a run: Run.Units.Of<StartAndTestState>().
struct StartAndTestState {
  StartTestStep Step = StartTestStep::AwaitingSerial;
};

StageResult StartAndTestBoard(Station& s);
