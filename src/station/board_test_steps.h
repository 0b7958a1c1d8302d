// The steps of two board test stages (src/stages/), kept in the station
// between their ticks (BoardRunState). Both start again at their first step when
// a board run begins, with the new BoardRunState.
#pragma once

#include <cstdint>

// BoardRunState::StartStep, owned by StartAndTestBoard ("Start && test the board").
enum class StartTestStep : uint8_t {
  AwaitingSerial,  // until the board reports its number
  AskedDetails,    // checksum, application, code version asked once
};

// BoardRunState::SwitchStep, owned by ManualSwitchCheck ("Manual switch check").
enum class SwitchCheckStep : uint8_t {
  NotAsked,
  Awaiting1,        // switch 1 pressed
  Awaiting2,        // switch 2 pressed
  AwaitingRelease,  // both released
};
