// The stage engine and its two stage tables.
#pragma once

#include "station/stage_entry.h"

struct Station;

// The two tables; their lengths are counted from the tables themselves, so
// a row added to a table is added in engine.cpp alone.
extern const StageEntry NewBoardSequence[];
extern const StageEntry RetestSequence[];
extern const int kNewBoardRows;
extern const int kRetestRows;

// The welcome rows' step: waits for a run button, never done itself.
StageResult IdleStage(Station& s);

// Start-up position: row 0 of NewBoardSequence, its row 12 the last.
void EngineStart(Station& s);
// One 100 ms tick of the action timer.
void ActionTimerTimer(Station& s);
void NextButtonClick(Station& s);
void NewButtonClick(Station& s);
void RetestButtonClick(Station& s);
void BeginBoardRun(Station& s);
// The engine waits on a welcome row for Program or Test, with no click to
// take in and no flash tool to step: its ticks change nothing until the
// operator clicks, so the window may let its timer rest meanwhile.
bool EngineIdle(const Station& s);

// What the row shows as its title (FinalStageText for the last rows).
const char* StageTitle(const Station& s, const StageEntry& row);
// Shows the current row's title and instruction.
void ShowCurrentStage(Station& s);
