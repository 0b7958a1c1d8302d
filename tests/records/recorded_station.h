// A station on the in-process simulated bench, on the retest table's first
// row with a variant chosen and a serial number file, that keeps records in
// a file of its own. Time is the count of timer ticks.
#pragma once

#include <memory>
#include <string>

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
    s.CompactHeight = 312;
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
