// forward_runs RECORDS_FILE N [FAIL_EVERY]: runs N boards through the
// retest on the simulated bench, each recorded in RECORDS_FILE (kept) and,
// when STATION_RECORDS_SERVER names a line server, forwarded to it. With
// FAIL_EVERY, every such board has no hopper and fails. Exits 0 once every
// board has its expected verdict and, with a server, all N are on it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "recorded_station.h"
#include "records/forwarder.h"
#include "records/record_paths.h"
#include "records/recorder/run_recorder.h"
#include "sequence/engine.h"

constexpr int64_t kHoursBetweenBoards = 7;

int main(int argc, char** argv) {
  const int boards = argc >= 3 ? std::atoi(argv[2]) : 0;
  const int failEvery = argc >= 4 ? std::atoi(argv[3]) : 0;
  if (boards <= 0 || argc > 4) {
    std::fprintf(stderr, "usage: [%s=...] forward_runs RECORDS_FILE N [FAIL_EVERY]\n",
                 kRecordsServerVariable);
    return 2;
  }
  RecordedStation x(argv[1]);
  if (!x.records) {
    std::fprintf(stderr, "forward_runs: %s\n", x.error.c_str());
    return 1;
  }
  // Today's date in the records, so that a day's views show them.
  x.nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  std::unique_ptr<RecordForwarder> forwarder;
  const char* server = std::getenv(kRecordsServerVariable);
  if (server && *server) {
    forwarder = std::make_unique<RecordForwarder>(
        RecordForwarder::Settings{argv[1], server, 200, 50, 200, StationProgramVersion()},
        [](const std::string& text) { std::fprintf(stderr, "forward_runs: %s\n", text.c_str()); });
    x.records->Recorder().OnSaved = [&](const RunRecord&) { forwarder->Nudge(); };
  }
  const int64_t now = x.nowMs;
  for (int i = 1; i <= boards; ++i) {
    // Each board its own serial number; the runs spread over the last days.
    x.bench->Set("Values.SerialNumber", 200 + i);
    x.nowMs = now - (boards - i) * kHoursBetweenBoards * 3'600'000LL;
    const bool fails = failEvery > 0 && i % failEvery == 0;
    x.bench->Set("Values.DispenserCount", fails ? 0 : 1);
    x.view.PassedShown = 0;
    x.view.FailureReports.clear();
    const bool passed = x.RunRetest() > 0 && x.view.PassedShown == 1;
    if (passed == fails) {
      std::fprintf(stderr, "forward_runs: board %d %s\n", i, fails ? "passed" : "did not pass");
      return 1;
    }
    NextButtonClick(*x.station);
    x.Tick();
  }
  if (!forwarder) {
    std::printf("%d boards recorded\n", boards);
    return 0;
  }
  // A generous limit only keeps a broken forwarder from hanging the caller.
  for (int i = 0; i < 1200 && forwarder->Forwarded() < boards; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::printf("%d boards recorded, %d forwarded\n", boards, forwarder->Forwarded());
  return forwarder->Forwarded() == boards ? 0 : 1;
}
