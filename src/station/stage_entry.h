// The stage engine's contract: a row is a title, an instruction and an
// optional action called once per 100 ms tick until it returns true.
#pragma once

struct Station;

using StageAction = bool (*)(Station&);

struct StageEntry {
  const char* Title;  // null: the row shows FinalStageText
  const char* Instruction;
  StageAction Action;
};
