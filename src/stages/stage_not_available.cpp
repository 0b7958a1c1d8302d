/*
 * Reports the named stage as failed and returns true to end it.
 */
#include <string>

#include "stages/stage_actions.h"
#include "station/report_failure.h"

bool StageNotAvailable(Station& s, const char* stageName) {
  ReportFailure(s, std::string("Stage \"") + stageName + "\" is not available in this build\r\n");
  return true;
}
