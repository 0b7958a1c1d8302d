#include "sim_options.h"

#include <cstdlib>
#include <fstream>

#include "platform/utf8.h"

namespace {
std::string Env(const char* name) { return EnvironmentUtf8(name); }
int EnvInt(const char* name, int fallback) {
  std::string v = Env(name);
  if (v.empty()) return fallback;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  // The whole text must be a number from 0 to 3599999: "250" is taken, while "250ms", "-1" and
  // "3600000" give the fallback.
  return (*end == '\0' && n >= 0 && n < 3600000) ? static_cast<int>(n) : fallback;
}
}  // namespace

SimOptions SimOptions::FromEnvironment() {
  SimOptions o;
  o.errors = Env("FLASHSIM_RESULT") == "errors";
  o.stepMs = EnvInt("FLASHSIM_STEP_MS", o.stepMs);
  o.hangAt = Env("FLASHSIM_HANG");
  o.hangMs = EnvInt("FLASHSIM_HANG_MS", 0);
  o.logPath = Env("FLASHSIM_LOG");
  return o;
}

void SimLog(const SimOptions& options, const std::string& line) {
  if (options.logPath.empty()) return;
  // Binary: the same "\n" line ends from the Windows tool as from the Linux one.
  std::ofstream log(PathFromUtf8(options.logPath), std::ios::app | std::ios::binary);
  log << line << '\n';
}
