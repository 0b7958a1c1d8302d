// The board test stages and the USB chip stage: stage actions of the two
// stage tables, each called once per action tick until it returns true.
#pragma once

struct Station;

bool ProgramUsbInterface(Station& s);
bool StartAndTestBoard(Station& s);
bool ResetAndSelfTest(Station& s);
bool CheckLink(Station& s);
bool CheckCcTalk(Station& s);
bool CheckMeter(Station& s);
bool ManualSwitchCheck(Station& s);
bool FinishUp(Station& s);
