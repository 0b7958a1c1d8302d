// The stage engine's contract: a row is a title, an instruction and an
// optional action called once per 100 ms tick until it returns true, and
// the row's stable id, which names it to whoever follows the runs
// (RowEntered) whatever its title says.
#pragma once

struct Station;

using StageAction = bool (*)(Station&);

struct StageEntry {
  const char* Title;  // null: the row shows FinalStageText
  const char* Instruction;
  StageAction Action;
  const char* Id = "";
};
