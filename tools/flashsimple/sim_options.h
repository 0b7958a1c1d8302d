// How the stand-in tool behaves, from its environment (the station starts
// it without arguments):
//   FLASHSIM_RESULT   "ok" (default) or "errors": how the download ends
//   FLASHSIM_STEP_MS  milliseconds per stage of the download (default 300);
//                     a large value gives a slow run
//   FLASHSIM_HANG     "main", "progress" or "result": stop responding once
//                     that window shows (the event loop is blocked)
//   FLASHSIM_HANG_MS  for how long (default 0: until the process is ended)
//   FLASHSIM_LOG      a file to which each event is appended as a line
#pragma once

#include <string>

struct SimOptions {
  bool errors = false;
  int stepMs = 300;
  std::string hangAt;  // empty: never
  int hangMs = 0;
  std::string logPath;

  static SimOptions FromEnvironment();
};

// Appends one line to the log file, if there is one.
void SimLog(const SimOptions& options, const std::string& line);
