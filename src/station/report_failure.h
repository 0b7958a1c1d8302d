// The one way a board is failed: stop talking to it, show the reason in red
// with the board's self-test breakdown, wait for the operator to confirm on
// the Failed window, and make the engine skip the rest of the sequence.
#pragma once

#include <cstdint>
#include <string>

#include "station/stage_result.h"

struct Station;

StageResult ReportFailure(Station& s, const std::string& reason);

// The end of the board's use, as a run ends either way: the log stops,
// the link and the USB port close, the shared segment says idle.
void EndBoardUse(Station& s);

// The report text for a reason and a self-test result.
std::string FailureReportText(const std::string& reason, int32_t cardSelfTest);

// Whether the board's self-test result is a failure the report breaks down.
bool SelfTestFailed(int32_t cardSelfTest);
// The breakdown's heading and code line on one line, as records name it:
// "Kelpa board internal self test failure, Code 12 returned".
std::string SelfTestFailureText(int32_t cardSelfTest);

// The main window's "&Failed" button.
void FailButtonClick(Station& s);
