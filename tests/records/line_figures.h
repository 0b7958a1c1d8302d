// A small line whose views are worked out by hand, run through the
// station's file and a line's server alike: two days, two stations, two
// operators, boards that needed 1 to 4 runs, a board retested the next
// day, one without a number, one abandoned run and one simulated board.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "record_samples.h"
#include "records/line_queries.h"
#include "records/record_store.h"

namespace line_figures {

struct Run {
  const char* id;
  const char* start;  // HH:MM:SS on the day
  int seconds;        // from the click to the verdict
  const char* day;
  std::optional<int32_t> board;
  const char* verdict;
  const char* station;
  const char* op;
  const char* part = "DN-2010";
  bool simulated = false;
  int programMs = 999;  // the first row's time
};

constexpr const char* kDay1 = "2026-12-01";
constexpr const char* kDay2 = "2026-12-02";
constexpr const char* kA = "line1-a";
constexpr const char* kB = "line1-b";

// Passed runs at line1-a: 50, 52, 55, 58, 60 s; at line1-b: 65, 70, 80 s.
// The first row of passed DN-2010 runs: 300 .. 350 ms and one of 900 ms.
inline const std::vector<Run>& Runs() {
  static const std::vector<Run> runs = {
      {"r01", "08:00:00", 50, kDay1, 1, verdict::kPassed, kA, "alice", "DN-2010", false, 300},
      {"r02", "08:01:00", 20, kDay1, 2, verdict::kFailed, kA, "alice"},
      {"r03", "08:02:00", 55, kDay1, 2, verdict::kPassed, kA, "alice", "DN-2010", false, 310},
      {"r04", "08:03:00", 10, kDay1, 3, verdict::kFailed, kB, "bob"},
      {"r05", "08:04:00", 10, kDay1, 3, verdict::kFailed, kB, "bob"},
      {"r06", "08:05:00", 70, kDay1, 3, verdict::kPassed, kB, "bob", "DN-2010", false, 320},
      {"r07", "08:06:00", 15, kDay1, 4, verdict::kFailed, kB, "bob"},
      {"r08", "08:07:00", 15, kDay1, 4, verdict::kFailed, kB, "bob"},
      {"r09", "08:08:00", 15, kDay1, 4, verdict::kFailed, kB, "bob"},
      {"r10", "08:09:00", 15, kDay1, 4, verdict::kFailed, kB, "bob"},
      {"r11", "08:10:00", 12, kDay1, 5, verdict::kFailed, kA, "alice"},
      {"r12", "08:11:00", 5, kDay1, std::nullopt, verdict::kFailed, kA, "bob"},
      {"r13", "09:00:00", 60, kDay2, 5, verdict::kPassed, kA, "alice", "DN-2010", false, 330},
      {"r14", "09:01:00", 52, kDay2, 6, verdict::kPassed, kA, "alice", "DN-2010", false, 340},
      {"r15", "09:02:00", 65, kDay2, 7, verdict::kPassed, kB, "bob", "DN-2010", false, 350},
      {"r16", "09:03:00", 30, kDay2, 8, verdict::kAbandoned, kA, "alice"},
      {"r17", "09:04:00", 58, kDay2, 8, verdict::kPassed, kA, "alice", "DN-2010", false, 900},
      {"r18", "09:05:00", 8, kDay2, 9, verdict::kFailed, kB, "bob", "DN-2010", true},
      {"r19", "09:06:00", 25, kDay2, 20, verdict::kFailed, kB, "alice", "DN-2020"},
      {"r20", "09:07:00", 80, kDay2, 20, verdict::kPassed, kB, "alice", "DN-2020", false, 500},
  };
  return runs;
}

inline std::string Later(const std::string& day, const std::string& hms, int seconds) {
  const int t = std::stoi(hms.substr(0, 2)) * 3600 + std::stoi(hms.substr(3, 2)) * 60 +
                std::stoi(hms.substr(6, 2)) + seconds;
  char text[32];
  std::snprintf(text, sizeof text, "%sT%02d:%02d:%02d.000Z", day.c_str(), t / 3600, t / 60 % 60,
                t % 60);
  return text;
}

// Saves the runs through the store (which decides each board's first test)
// and sets who ran them on what.
inline void Fill(SqlDb& db) {
  RecordStore store(db);
  for (const Run& run : Runs()) {
    RunRecord r = SampleRun(run.id, Later(run.day, run.start, 0), run.verdict, run.board, run.part,
                            run.verdict == std::string(verdict::kFailed) ? "No hopper" : "");
    r.Station = run.station;
    r.EndedAt = Later(run.day, run.start, run.seconds);
    r.Stages = {{"Program the USB Interface", run.programMs}, {"Finishing up", 100}};
    // One run shows a row twice: each time counts.
    if (std::string(run.id) == "r01")
      r.Stages.insert(r.Stages.begin() + 1, {{"Check the board", 200}, {"Check the board", 400}});
    ASSERT_TRUE(store.Save(r)) << store.Error();
    ASSERT_TRUE(db.Exec("UPDATE runs SET operator_account = $1, board_backend = $2 WHERE id = $3",
                        {run.op, run.simulated ? "simulated" : "hardware", run.id}))
        << db.Error();
  }
}

inline std::vector<std::string> YieldOf(SqlDb& db, const LineFilter& filter) {
  std::vector<LineYieldRow> rows;
  std::string error;
  EXPECT_TRUE(LineYield(db, filter, &rows, &error)) << error;
  std::vector<std::string> shown;
  for (const auto& r : rows) {
    std::ostringstream out;
    out << r.Day << " " << r.PartNumber << " boards " << r.Boards << " runs " << r.Runs << " pass "
        << r.FirstPass << "/" << r.SecondPass << "/" << r.FinalPass << " hist " << r.RunsPerBoard[0]
        << "," << r.RunsPerBoard[1] << "," << r.RunsPerBoard[2] << "," << r.RunsPerBoard[3];
    shown.push_back(out.str());
  }
  return shown;
}

inline LineFilter Filter(const std::string& part, const std::string& from,
                         const std::string& station, const std::string& op, bool simulated) {
  LineFilter f;
  f.PartNumber = part;
  f.FromDay = from;
  f.Station = station;
  f.Operator = op;
  f.IncludeSimulated = simulated;
  return f;
}

// Yield: pass counts are first/second/final, hist the boards with 1, 2, 3,
// more runs.
inline void CheckYield(SqlDb& db) {
  struct Case {
    LineFilter filter;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      // Day 1: boards 1 (1 run, passed), 2 (failed, passed), 3 (2 failed,
      // passed), 4 (4 failed), 5 (failed; passed on day 2) and the one
      // without a number (failed): 6 boards, 13 runs, first pass 1 (board
      // 1), by the second 3 (1, 2, 5), final 4 (1, 2, 3, 5). Day 2: boards
      // 6, 7, 8 (its abandoned run left out), the simulated board 9 left out.
      {{},
       {"2026-12-01 DN-2010 boards 6 runs 13 pass 1/3/4 hist 2,2,1,1",
        "2026-12-02 DN-2010 boards 3 runs 3 pass 3/3/3 hist 3,0,0,0",
        "2026-12-02 DN-2020 boards 1 runs 2 pass 0/1/1 hist 0,1,0,0"}},
      {Filter("", "", "", "", true),
       {"2026-12-01 DN-2010 boards 6 runs 13 pass 1/3/4 hist 2,2,1,1",
        "2026-12-02 DN-2010 boards 4 runs 4 pass 3/3/3 hist 4,0,0,0",
        "2026-12-02 DN-2020 boards 1 runs 2 pass 0/1/1 hist 0,1,0,0"}},
      // Board 5's first test is before the range: it does not count.
      {Filter("DN-2010", kDay2, "", "", false),
       {"2026-12-02 DN-2010 boards 3 runs 3 pass 3/3/3 hist 3,0,0,0"}},
      // line1-b: boards 3 and 4; 7; 20.
      {Filter("", "", kB, "", false),
       {"2026-12-01 DN-2010 boards 2 runs 7 pass 0/0/1 hist 0,0,1,1",
        "2026-12-02 DN-2010 boards 1 runs 1 pass 1/1/1 hist 1,0,0,0",
        "2026-12-02 DN-2020 boards 1 runs 2 pass 0/1/1 hist 0,1,0,0"}},
      // bob: boards 3, 4 and the one without a number; 7.
      {Filter("", "", "", "bob", false),
       {"2026-12-01 DN-2010 boards 3 runs 8 pass 0/0/1 hist 1,0,1,1",
        "2026-12-02 DN-2010 boards 1 runs 1 pass 1/1/1 hist 1,0,0,0"}},
      {Filter("DN-9999", "", "", "", false), {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(YieldOf(db, c.filter), c.rows) << c.filter.Station << c.filter.Operator;
}

inline void CheckPChart(SqlDb& db) {
  std::vector<PChart> charts;
  std::string error;
  ASSERT_TRUE(LinePCharts(db, {}, &charts, &error)) << error;
  ASSERT_EQ(charts.size(), 2u);
  // DN-2010: first tests 5 of 6 failed on day 1, 0 of 3 on day 2: p = 5/9,
  // spread sqrt(20/81) = 0.496904; z = (5/6 - 5/9) / 0.202860 = 1.36931,
  // (0 - 5/9) / 0.286888 = -1.93649; sigma_z = 3.30580 / 1.128 = 2.93067,
  // overdispersed: limits 5/9 -+ 3 * 0.202860 * 2.93067 = [0, 1] on day 1.
  const PChart& a = charts[0];
  EXPECT_EQ(a.PartNumber, "DN-2010");
  EXPECT_DOUBLE_EQ(a.Centre, 5.0 / 9);
  EXPECT_TRUE(a.Laney);
  EXPECT_NEAR(a.SigmaZ, 2.930672, 1e-6);
  ASSERT_EQ(a.Days.size(), 2u);
  EXPECT_EQ(a.Days[0].Tested, 6);
  EXPECT_EQ(a.Days[0].Failed, 5);
  EXPECT_EQ(a.Days[1].Tested, 3);
  EXPECT_EQ(a.Days[1].Failed, 0);
  EXPECT_DOUBLE_EQ(a.Days[0].Upper, 1.0);
  // DN-2020: its one first test failed: p = 1, no spread.
  EXPECT_EQ(charts[1].PartNumber, "DN-2020");
  EXPECT_DOUBLE_EQ(charts[1].Centre, 1.0);
}

inline std::vector<std::string> SideBySide(SqlDb& db, LineGroup group) {
  std::vector<LineGroupRow> rows;
  std::string error;
  EXPECT_TRUE(LineSideBySide(db, {}, group, &rows, &error)) << error;
  std::vector<std::string> shown;
  for (const auto& r : rows)
    shown.push_back(r.Name + " runs " + std::to_string(r.Runs) + " first " +
                    std::to_string(r.FirstPasses) + "/" + std::to_string(r.FirstTests) +
                    " median " + std::to_string(r.MedianMs) + " p95 " + std::to_string(r.P95Ms));
  return shown;
}

inline void CheckSideBySide(SqlDb& db) {
  // line1-a: 9 runs (with the abandoned one); first tests r01 r02 r11 r12
  // r14 r17, passed r01 r14 r17; passed runs 50 52 55 58 60 s: median rank
  // 3 = 55 s, p95 rank ceil(4.75) = 5 = 60 s. line1-b: 10 runs (not the
  // simulated one); first tests r04 r07 r15 r19, passed r15; 65 70 80 s:
  // median rank 2 = 70 s, p95 rank 3 = 80 s.
  EXPECT_EQ(SideBySide(db, LineGroup::Station),
            (std::vector<std::string>{"line1-a runs 9 first 3/6 median 55000 p95 60000",
                                      "line1-b runs 10 first 1/4 median 70000 p95 80000"}));
  // alice: passed 50 52 55 58 60 80 s: median rank 3 = 55, p95 rank
  // ceil(5.7) = 6 = 80. bob: 65 70: median rank 1 = 65, p95 rank 2 = 70.
  EXPECT_EQ(SideBySide(db, LineGroup::Operator),
            (std::vector<std::string>{"alice runs 10 first 3/6 median 55000 p95 80000",
                                      "bob runs 9 first 1/4 median 65000 p95 70000"}));
}

inline void CheckRowTimes(SqlDb& db) {
  std::vector<LineRowTime> rows;
  std::string error;
  ASSERT_TRUE(LineRowTimes(db, {}, &rows, &error)) << error;
  std::vector<std::string> shown;
  for (const auto& r : rows)
    shown.push_back(r.PartNumber + " " + r.Title + " n " + std::to_string(r.Count) + " median " +
                    std::to_string(r.MedianMs) + " p95 " + std::to_string(r.P95Ms));
  // Passed runs only (the failed runs' 999 ms never show). DN-2010's first
  // row: 300 310 320 330 340 350 900: median rank 4 = 330, p95 rank
  // ceil(6.65) = 7 = 900. "Check the board" twice in r01: 200, 400.
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "DN-2020 Program the USB Interface n 1 median 500 p95 500",
                       "DN-2010 Program the USB Interface n 7 median 330 p95 900",
                       "DN-2010 Check the board n 2 median 200 p95 400",
                       "DN-2010 Finishing up n 7 median 100 p95 100",
                       "DN-2020 Finishing up n 1 median 100 p95 100",
                   }));
}

inline void CheckAll(SqlDb& db) {
  CheckYield(db);
  CheckPChart(db);
  CheckSideBySide(db);
  CheckRowTimes(db);
}

}  // namespace line_figures
