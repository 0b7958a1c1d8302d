// One board's run, from the click on Program or Test that starts it until
// the next one. BeginBoardRun puts a new one in place, so everything in it
// starts afresh by construction: what the board has reported, each stage's
// step, the last row's title. It stays after the run ends (a Failed click
// between runs reports the last board's self test) until the next replaces
// it. What outlives runs (the flash tool, the last serial number, the
// operator's serial number overrides until a stage uses them) is in Station.
#pragma once

#include <string>

#include "link/board_status.h"
#include "station/unit_states.h"

struct BoardRunState {
  BoardReports Board;          // what the board has reported in this run
  UnitStates Units;            // each stage unit's own state: Units.Of<ItsState>()
  std::string FinalStageText;  // the last row's title, as finishing up gives it
};
