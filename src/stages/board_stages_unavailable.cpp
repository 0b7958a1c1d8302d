// Placeholders until the board test stages land.
#include "stages/stage_actions.h"

// Each stub reports a failure the first time it is called and returns true, so the stage ends
// there.
bool StartAndTestBoard(Station& s) { return StageNotAvailable(s, "Start & test the board"); }
bool ResetAndSelfTest(Station& s) { return StageNotAvailable(s, "Reset & selftest the board"); }
bool CheckLink(Station& s) { return StageNotAvailable(s, "Check the link"); }
// The bracketed word tells this failure from the meter check's, which shares the title.
bool CheckCcTalk(Station& s) { return StageNotAvailable(s, "Check the board (cctalk)"); }
bool CheckMeter(Station& s) { return StageNotAvailable(s, "Check the board (meter)"); }
bool ManualSwitchCheck(Station& s) { return StageNotAvailable(s, "Manual switch check"); }
bool FinishUp(Station& s) { return StageNotAvailable(s, "Finishing up"); }
