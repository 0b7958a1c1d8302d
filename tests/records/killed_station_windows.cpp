#include "killed_station_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include "recorded_station.h"

namespace {
constexpr const char* kPathVariable = "STATION_KILLED_STATION_RECORDS";
constexpr UINT kKilled = 137;
}  // namespace

bool RunStationKilledAtPassed(const std::string& path) {
  char self[MAX_PATH] = {};
  if (!GetModuleFileNameA(nullptr, self, MAX_PATH)) return false;
  std::string line =
      "\"" + std::string(self) +
      "\" --gtest_filter=KilledStation.DISABLED_Run --gtest_also_run_disabled_tests";
  SetEnvironmentVariableA(kPathVariable, path.c_str());
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &process);
  SetEnvironmentVariableA(kPathVariable, nullptr);
  if (!started) return false;
  CloseHandle(process.hThread);
  DWORD code = 0;
  const bool ended = WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(process.hProcess, &code);
  if (!ended) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hProcess);
  return ended && code == kKilled;
}

// The child's part, run only when RunStationKilledAtPassed starts it.
TEST(KilledStation, DISABLED_Run) {
  const char* path = std::getenv(kPathVariable);
  ASSERT_TRUE(path && *path);
  RecordedStation x(path);
  ASSERT_TRUE(x.records) << x.error;
  x.view.OnPassedShown = [] { TerminateProcess(GetCurrentProcess(), kKilled); };
  x.RunRetest();
  ADD_FAILURE() << "the board did not pass";
}
