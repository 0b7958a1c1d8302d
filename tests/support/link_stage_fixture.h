// A station on the simulated bench whose USB chip stage has opened the
// board link, on the retest table's "Check the link" row: the link test
// runs as the engine runs it, one action period (the period's link polls,
// then the stage) at a time. Used by the link tests and the benchmark.
#pragma once

#include <string>

#include "sequence/engine.h"
#include "stages/check_link.h"
#include "stages/program_usb_interface.h"
#include "support/bench_station_fixture.h"

struct LinkStageFixture : BenchStationFixture {
  static constexpr int kCheckLinkRow = 4;  // of the retest table

  explicit LinkStageFixture(const BenchKind& kind) : BenchStationFixture(kind) {}

  // False when the USB chip stage did not open the link.
  bool MakeOnCheckLinkRow() {
    Station& s = MakeWith(/*is12V=*/false);
    if (!ProgramUsbInterface(s) || !s.LinkActive) return false;
    BoardReports& board = s.Run.Board;
    board.LinkCheckSent = board.LinkCheckExpected = board.LinkCheckErrors = 0;
    s.RetestMode = Station::kRetestTable;
    s.CurrentStage = &RetestSequence[kCheckLinkRow];
    s.LastStage = &RetestSequence[kRetestRows - 1];
    s.StageElapsedMs = 0;
    s.NextPressed = 0;
    return s.CurrentStage->Action == &CheckLink;
  }

  // Action periods until the engine leaves the row (passed on to the next
  // row, or failed to the last); their number, or -1 after `limit`.
  int RunLinkCheck(int limit = 1000) {
    const StageEntry* row = station->CurrentStage;
    for (int periods = 1; periods <= limit; ++periods) {
      StepPeriods();
      if (station->CurrentStage != row) return periods;
    }
    return -1;
  }

  bool Passed() const { return station->CurrentStage == &RetestSequence[kCheckLinkRow + 1]; }
  std::string FailureText() const {
    return view.FailureReports.empty() ? "" : view.FailureReports.back();
  }
};
