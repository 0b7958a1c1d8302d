// Every stage action of the two stage tables, by the subsystem that owns it.
#pragma once

struct Station;

// station/engine.cpp
bool IdleStage(Station& s);
// flashtool/
bool StartFlashTool(Station& s);
bool WaitForFlashTool(Station& s);
// usb/
bool ProgramUsbInterface(Station& s);
// stages/
bool StartAndTestBoard(Station& s);
bool ResetAndSelfTest(Station& s);
bool CheckLink(Station& s);
bool CheckCcTalk(Station& s);
bool CheckMeter(Station& s);
bool ManualSwitchCheck(Station& s);
bool FinishUp(Station& s);
// serial/
bool SetSerialNumberStage(Station& s);

// Fails the board because this build lacks the stage; done at once.
bool StageNotAvailable(Station& s, const char* stageName);
