// forward_runs RECORDS_FILE N: runs N boards through the retest on the
// simulated bench, each recorded in RECORDS_FILE (kept) and forwarded to
// the line server named in STATION_RECORDS_SERVER. Exits 0 once all N are
// on the server.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "recorded_station.h"
#include "records/forwarder.h"
#include "records/record_paths.h"
#include "sequence/engine.h"

int main(int argc, char** argv) {
  const int boards = argc == 3 ? std::atoi(argv[2]) : 0;
  const char* server = std::getenv(kRecordsServerVariable);
  if (boards <= 0 || !server || !*server) {
    std::fprintf(stderr, "usage: %s=... forward_runs RECORDS_FILE N\n", kRecordsServerVariable);
    return 2;
  }
  RecordedStation x(argv[1]);
  if (!x.records) {
    std::fprintf(stderr, "forward_runs: %s\n", x.error.c_str());
    return 1;
  }
  RecordForwarder forwarder({argv[1], server, 200, 50, 200}, [](const std::string& text) {
    std::fprintf(stderr, "forward_runs: %s\n", text.c_str());
  });
  x.records->Recorder().OnSaved = [&](const RunRecord&) { forwarder.Nudge(); };
  for (int i = 0; i < boards; ++i) {
    x.view.PassedShown = 0;
    if (x.RunRetest() < 0 || x.view.PassedShown != 1) {
      std::fprintf(stderr, "forward_runs: board %d did not pass\n", i + 1);
      return 1;
    }
    NextButtonClick(*x.station);
    x.Tick();
  }
  // A generous limit only keeps a broken forwarder from hanging the caller.
  for (int i = 0; i < 1200 && forwarder.Forwarded() < boards; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::printf("%d boards recorded, %d forwarded\n", boards, forwarder.Forwarded());
  return forwarder.Forwarded() == boards ? 0 : 1;
}
