// What the engine tells of a board run as events: the order of the rows by
// their stable ids, the board's reports before each row, and the facts at
// the end; and that the run's course is the same whoever listens.
#include "station/run_events.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "sequence/engine.h"
#include "support/bench_station_fixture.h"
#include "support/scripted_exclusive_files.h"
#include "support/serial_station_fixture.h"
#include "support/temp_dir.h"

namespace {
// A station on the in-process bench on the retest table's welcome row,
// with a variant chosen and a serial number file.
struct RetestStation : BenchStationFixture {
  RetestStation() : BenchStationFixture(BenchKind{"in-process", MakeInProcessBench}) {
    platform.exclusiveFiles = &files;
    Station& s = MakeWith(/*is12V=*/false);
    s.SerialFilePath = dir.Write("Serial.csv", SerialRecords(1, 123));
    s.ConfigFilePath = "/line/Dornick.csv";
    RetestButtonClick(s);  // from the new-board table: switches tables
    Tick();
  }

  // Clicks Test and steps until the Passed notice shows with the engine on
  // the last row. Action ticks, or -1.
  int RunRetest() {
    RetestButtonClick(*station);
    for (int ticks = 1; ticks <= 2000; ++ticks) {
      StepPeriods();
      if (view.PassedShown > 0 && station->CurrentStage == &RetestSequence[kRetestRows - 1])
        return ticks;
    }
    return -1;
  }

  TempDir dir;
  ScriptedExclusiveFiles files;
};

// Every event, as a line; log lines counted apart.
struct EventLog {
  explicit EventLog(RunEvents& events)
      : registration(events.Add([this](const RunEvent& e) { Take(e); })) {}

  void Take(const RunEvent& e) {
    if (const auto* begun = std::get_if<RunBegun>(&e)) {
      lines.push_back(
          std::string("begun ") + (begun->Sequence == RunSequence::Retest ? "retest " : "new ") +
          begun->Variant.PartNumber + " " + begun->ChipSerial + " " + begun->ConfigFile);
    } else if (const auto* row = std::get_if<RowEntered>(&e)) {
      lines.push_back(std::string("row ") + row->StageId + (row->WelcomeRow ? " welcome" : ""));
      titles.push_back(row->Title);
    } else if (const auto* report = std::get_if<BoardReported>(&e)) {
      serials.push_back(report->Board.CardSerialNumber);
    } else if (const auto* line = std::get_if<LogLine>(&e)) {
      logLines.push_back(line->Text);
    } else if (const auto* ended = std::get_if<RunEnded>(&e)) {
      lines.push_back(std::string("ended ") +
                      (ended->Ending.End == RunEnd::Passed ? "passed" : "not passed"));
      facts = ended->Facts;
    }
  }

  std::vector<std::string> lines;
  std::vector<std::string> titles;
  std::vector<int32_t> serials;  // the board's serial report as each row began
  std::vector<std::string> logLines;
  RunFacts facts;
  Subscription registration;
};
}  // namespace

// The bench's board holds no number: the serial stage gives it one.
TEST(RunEventsTest, RetestOfABlankBoardTellsEachRowByItsIdAndTheFactsAtTheEnd) {
  RetestStation x;
  EventLog log(x.station->Events);
  EXPECT_EQ(x.RunRetest(), 57);
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "begun retest DK-1 DK0042 /line/Dornick.csv",
                           "row program-usb",
                           "row start-and-test",
                           "row self-test",
                           "row check-link",
                           "row check-cctalk",
                           "row check-meter",
                           "row manual-switch-check",
                           "row set-serial",
                           "row finish-up",
                           "ended passed",
                           "row result-retest",
                       }));
  EXPECT_EQ(log.titles.front(), "Program the USB Interface");
  EXPECT_EQ(log.titles[1], "Start & test the board") << "as the window shows it";
  EXPECT_EQ(log.titles.back(), "Kelpa board finished. S/W version 3.1.0.12.");
  // Before the serial row the board has told it holds no number; after it,
  // the number it was given.
  ASSERT_EQ(log.serials.size(), log.titles.size());
  EXPECT_EQ(log.serials[7], kNoSerialInCard);
  EXPECT_EQ(log.facts.SerialToAssign, 124);
  EXPECT_EQ(log.facts.Board.CardSerialNumber, 124);
  EXPECT_EQ(log.facts.PartNumberNow, "DK-1");
  EXPECT_EQ(log.facts.Board.CodeVersion, x.station->Run.Board.CodeVersion);
  ASSERT_FALSE(log.logLines.empty());
  EXPECT_EQ(log.logLines.back(), x.station->Diag.Lines().back());
}

TEST(RunEventsTest, ListeningChangesNoTickOfTheRun) {
  RetestStation plain;
  RetestStation heard;
  for (RetestStation* x : {&plain, &heard}) x->bench->Set("Values.SerialNumber", 77);
  EventLog log(heard.station->Events);
  EXPECT_EQ(plain.RunRetest(), 56);
  EXPECT_EQ(heard.RunRetest(), 56);
  EXPECT_EQ(heard.station->Diag.Text(), plain.station->Diag.Text());
  EXPECT_EQ(log.facts.SerialToAssign, 0) << "a numbered board keeps its number";
}
