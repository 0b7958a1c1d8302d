/*
 * A child process runs the station and ends itself from the Passed callback; its exit code tells
 * the parent whether it got that far.
 */
#include "killed_station_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include "child_test_windows.h"
#include "recorded_station.h"

namespace {
constexpr const char* kPathVariable = "STATION_KILLED_STATION_RECORDS";
constexpr UINT kKilled = 137;
}  // namespace

bool RunStationKilledAtPassed(const std::string& path) {
  return RunChildTest("KilledStation.DISABLED_Run", kPathVariable, path) == kKilled;
}

// The child's part, run only when RunStationKilledAtPassed starts it.
TEST(KilledStation, DISABLED_Run) {
  const char* path = std::getenv(kPathVariable);
  ASSERT_TRUE(path && *path);
  RecordedStation x(path);
  ASSERT_TRUE(x.records) << x.error;
  // TerminateProcess skips destructors and atexit handlers, so x is never closed in order.
  x.view.OnPassedShown = [] { TerminateProcess(GetCurrentProcess(), kKilled); };
  x.RunRetest();
  ADD_FAILURE() << "the board did not pass";
}
