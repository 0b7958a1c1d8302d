// A station on the in-process simulated bench, on the retest table's first
// row with a variant chosen and a serial number file, that keeps records in
// a file of its own. Time is the count of timer ticks.
#pragma once

#include <memory>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include "records/recorder/station_records.h"
#include "support/bench_station_fixture.h"
#include "support/scripted_exclusive_files.h"
#include "support/serial_station_fixture.h"
#include "support/temp_dir.h"

struct RecordedStation : BenchStationFixture {
  explicit RecordedStation(const std::string& recordsPath = {})
      : BenchStationFixture(BenchKind{"in-process", MakeInProcessBench}) {
    platform.exclusiveFiles = &files;
    Station& s = MakeWith(/*is12V=*/false);
    s.SerialFilePath = dir.Write("Serial.csv", SerialRecords(1, 123));
    s.RetestMode = 1;
    s.CurrentStage = &RetestSequence[0];
    s.LastStage = &RetestSequence[kRetestRows - 1];
    if (!recordsPath.empty()) {
      records = StationRecords::Open(
          s, recordsPath, [this] { return nowMs; }, &error);
    }
  }
  ~RecordedStation() { records.reset(); }

  // Clicks Test and runs the timers until the run has its verdict and the
  // engine rests (last row or first row again). Action ticks, or -1.
  int RunRetest() {
    RetestButtonClick(*station);
    for (int ticks = 1; ticks <= 2000; ++ticks) {
      StepPeriods();
      nowMs += TickDriver::kActionPeriodMs;
      const bool verdict = view.PassedShown > 0 || !view.FailureReports.empty();
      if (verdict && (station->CurrentStage == &RetestSequence[kRetestRows - 1] ||
                      station->CurrentStage == &RetestSequence[0])) {
        return ticks;
      }
    }
    return -1;
  }

  TempDir dir;
  ScriptedExclusiveFiles files;
  int64_t nowMs = 1'000'000;
  std::string error;
  std::unique_ptr<StationRecords> records;
};

#ifndef _WIN32
// Limits this process's file size (ulimit -f) to what the record file's
// write-ahead log holds now, so that the next save cannot grow it. The
// limit in force before, or 0 when it could not be set.
inline rlim_t LimitFileSizeToTheLog(const std::string& recordsPath) {
  struct stat wal {};
  if (stat((recordsPath + "-wal").c_str(), &wal) != 0) return 0;
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return 0;
  const rlim_t before = limit.rlim_cur;
  limit.rlim_cur = static_cast<rlim_t>(wal.st_size);
  return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? before : 0;
}
#endif
