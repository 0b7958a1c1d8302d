// The scripted station follows board runs as the engine reports them: a
// run starts when Program or Test starts one, and a failure's reason is
// the one the board was failed with, also outside a run.
#include "scripted_station.h"

#include <gtest/gtest.h>

#include <string>

#include "script_bench.h"
#include "script_view.h"
#include "sequence/engine.h"
#include "station/product_config_loader.h"
#include "station/report_failure.h"
#include "station/station.h"
#include "transcript.h"
#ifdef STATION_RUN_RECORDS
#include "records/line_queries.h"
#include "records/record_queries.h"
#include "records/record_store.h"
#include "records/recorder/station_records.h"
#endif

namespace {

constexpr const char* kClosing = "Write the failure reason on a reject tag and attach to the board";

struct ScriptedStationTest : ::testing::Test {
  ScriptBench bench;
  Transcript transcript{true};
  ScriptView view{transcript};
  ScriptedStation scripted{bench, view, transcript};

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(bench.CopyDataDir(STATION_SOURCE_DIR "/tests/scenarios/data/line1", &error))
        << error;
    ASSERT_FALSE(scripted.Start("station", bench.DataDir()));
  }

  // Program with the first variant chosen: a new-board run under way.
  void StartRun() {
    scripted.Click([](Station& s) { SelConfigSelect(s, 1); });
    scripted.Click(NewButtonClick);
    ASSERT_TRUE(scripted.InRun());
  }
};

TEST_F(ScriptedStationTest, AFailedClickOutsideARunIsSeenWithItsReason) {
  scripted.Click(FailButtonClick);
  ASSERT_TRUE(scripted.LastFailure());
  EXPECT_EQ(scripted.LastFailure()->reason, "Board failure detected by operator\r\n");
  const std::string& report = scripted.LastFailure()->report;
  EXPECT_EQ(report.rfind("Failure reason is: Board failure detected by operator\r\n", 0), 0u);
  EXPECT_NE(report.find(kClosing), std::string::npos) << report;
  EXPECT_TRUE(scripted.Runs().empty());
}

TEST_F(ScriptedStationTest, ARunStartsAtProgramAndSwitchingTablesStartsNone) {
  // Test while the new-board table is active only switches tables.
  scripted.Click([](Station& s) { SelConfigSelect(s, 1); });
  scripted.Click(RetestButtonClick);
  EXPECT_TRUE(scripted.Runs().empty());
  scripted.RunFor(1000, {});
  scripted.Click(RetestButtonClick);
  ASSERT_EQ(scripted.Runs().size(), 1u);
  EXPECT_TRUE(scripted.Runs()[0].retest);
  EXPECT_TRUE(scripted.InRun());
}

// The reason of each failure is the one the board was failed with: none
// for a failed self test, whose report holds only the breakdown.
TEST_F(ScriptedStationTest, AFailedRunKeepsTheReasonItWasFailedWith) {
  struct Case {
    const char* reason;
    int32_t selfTest;
  };
  const Case cases[] = {
      {"", 0x12}, {"USB link failed during test\r\n", 0x80}, {"  Unknown software loaded\r\n", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    StartRun();
    scripted.Get().Run.Board.CardSelfTest = c.selfTest;
    scripted.Click([&c](Station& s) { ReportFailure(s, c.reason); });
    const BoardRun& run = scripted.Runs().back();
    EXPECT_TRUE(run.failed);
    EXPECT_FALSE(run.passed);
    EXPECT_EQ(run.reason, c.reason);
    EXPECT_EQ(run.report.rfind(FailureReportText(c.reason, c.selfTest), 0), 0u) << run.report;
    EXPECT_EQ(scripted.LastFailure()->reason, c.reason);
    // Back to the welcome row for the next case.
    scripted.Get().Run.Board.CardSelfTest = 0;
    ASSERT_TRUE(scripted.RunFor(2000, [this] { return EngineIdle(scripted.Get()); }));
    EXPECT_FALSE(scripted.InRun());
  }
  EXPECT_EQ(scripted.Runs().size(), 3u);
}

#ifdef STATION_RUN_RECORDS
// A scripted run is no board's test: its record says it ran on the
// simulated board, by the scripted operator, with the data's product file,
// and the yields, the failure Pareto and the line's views leave it out
// unless simulated runs are asked for.
TEST_F(ScriptedStationTest, ScriptedRunsAreRecordedAsSimulatedAndLeftOutOfTheFigures) {
  StartRun();
  scripted.Click([](Station& s) { ReportFailure(s, "No hopper\r\n"); });
  ASSERT_TRUE(scripted.RunFor(2000, [this] { return EngineIdle(scripted.Get()); }));
  StationRecords* records = scripted.Records();
  ASSERT_TRUE(records);
  std::vector<SqlRow> ids;
  ASSERT_TRUE(records->Store().Db().Query("SELECT id FROM runs", {}, &ids));
  ASSERT_EQ(ids.size(), 1u);
  const auto record = records->Store().Load(*ids[0][0]);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->BoardBackend, board_backend::kSimulated);
  EXPECT_EQ(record->OperatorAccount, kScriptedOperator);
  EXPECT_EQ(record->ConfigFile, "Dornick.csv");
  EXPECT_EQ(record->ConfigDigest.size(), 64u);

  SqlDb& db = records->Store().Db();
  for (bool include : {false, true}) {
    SCOPED_TRACE(include ? "with simulated runs" : "without");
    const size_t expected = include ? 1 : 0;
    LineFilter filter;
    filter.IncludeSimulated = include;
    std::string error;
    std::vector<SummaryRow> summary;
    ASSERT_TRUE(Summary(db, filter, &summary, &error)) << error;
    EXPECT_EQ(summary.size(), expected);
    std::vector<ParetoRow> pareto;
    ASSERT_TRUE(Pareto(db, filter, &pareto, &error)) << error;
    EXPECT_EQ(pareto.size(), expected);
    LineViews views;
    ASSERT_TRUE(ReadLineViews(db, filter, &views, &error)) << error;
    EXPECT_EQ(views.Yield.size(), expected);
    EXPECT_EQ(views.Stations.size(), expected);
    EXPECT_EQ(views.Operators.size(), expected);
  }
}
#endif

}  // namespace
