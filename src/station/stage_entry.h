// The stage engine's contract: a row is a title, an instruction and an
// optional stage unit's step, called once per 100 ms tick until it is done
// or has failed (station/stage_result.h), and
// the row's stable id, which names it to whoever follows the runs
// (RowEntered) whatever its title says.
#pragma once

#include "station/stage_result.h"

struct Station;

using StageAction = StageResult (*)(Station&);

struct StageEntry {
  const char* Title;  // null: the row shows FinalStageText
  const char* Instruction;
  StageAction Action;
  const char* Id = "";
};
