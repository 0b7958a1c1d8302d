// The views over a small set of runs whose yield is worked out by hand.
#include "records/record_queries.h"

#include <gtest/gtest.h>

#include <sstream>

#include "record_samples.h"
#include "records/record_export.h"
#include "records/record_schema.h"
#include "records/record_store.h"
#include "records/sqlite_db.h"
#include "support/temp_dir.h"

namespace {

// Each case gets its own database file holding the same nine runs, so the expected figures can be
// worked out from SetUp alone. A case that saves more runs changes only its own copy.
class RecordQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    db = SqliteDb::Open(dir.File("r.sqlite3"), SqliteDb::Mode::Create, &error);
    ASSERT_TRUE(db && MigrateRecords(*db, &error)) << error;
    RecordStore store(*db);
    // Passing no reason leaves FailureReason empty, and the report is then set by hand. That makes
    // this the one failed run whose cause stands only in its report, which the Pareto case relies
    // on.
    RunRecord selfTest = SampleRun("s7", "2026-12-01T12:00:00.000Z", verdict::kFailed, 104);
    selfTest.FailureReport =
        "Failure reason is: Kelpa board internal self test failure\r\n  Code 12 returned\r\n"
        "  - Memory fail\r\n";
    for (const RunRecord& r : {
             // Day 1: board 100 fails its first test and passes its retest.
             SampleRun("s1a", "2026-12-01T08:00:00.000Z", verdict::kFailed, 100, "DN-2010",
                       "No hopper\r\n"),
             SampleRun("s1b", "2026-12-01T09:00:00.000Z", verdict::kPassed, 100),
             SampleRun("s2", "2026-12-01T10:00:00.000Z", verdict::kPassed, 101),
             // A board that failed before it had a number.
             SampleRun("s3", "2026-12-01T11:00:00.000Z", verdict::kFailed, std::nullopt, "DN-2010",
                       "No hopper\r\n"),
             // Board 103 was abandoned on day 1 and first tested on day 2.
             SampleRun("s6a", "2026-12-01T11:30:00.000Z", verdict::kAbandoned, 103),
             selfTest,
             SampleRun("s4", "2026-12-02T08:00:00.000Z", verdict::kPassed, 100),
             SampleRun("s6b", "2026-12-02T09:00:00.000Z", verdict::kPassed, 103),
             SampleRun("s5", "2026-12-02T10:00:00.000Z", verdict::kFailed, 102, "DN-2020",
                       "  Meter not found\r\n"),
         }) {
      ASSERT_TRUE(store.Save(r)) << store.Error();
    }
  }

  // The check is EXPECT because gtest's ASSERT macros return without a value and so cannot be used
  // in a function that returns rows.
  std::vector<SummaryRow> SummaryOf(const RecordFilter& filter) {
    std::vector<SummaryRow> rows;
    std::string error;
    EXPECT_TRUE(Summary(*db, filter, &rows, &error)) << error;
    return rows;
  }

  // Members are destroyed in reverse order, so db, declared after dir, closes its file before dir
  // goes. Windows would not let a file still open in SQLite be deleted, so keep this order.
  TempDir dir;
  std::unique_ptr<SqliteDb> db;
};

// One line for each row lets a mismatch show every count at once. The last pair is first tests,
// then first passes. Abandoned runs have no count of their own: they show only as runs beyond
// passed plus failed.
std::string Row(const SummaryRow& r) {
  std::ostringstream out;
  out << r.Day << " " << r.PartNumber << " runs " << r.Runs << " passed " << r.Passed << " failed "
      << r.Failed << " first " << r.FirstTests << "/" << r.FirstPasses;
  return out.str();
}

// Day 1 has six runs: two passed (s1b, s2), three failed (s1a, s3, s7) and one abandoned (s6a).
// The first tests are s1a, s2, s3 and s7: the retest s1b is left out, the abandoned s6a is no
// test, and s3 counts although it has no board number. Only s2 passed, so the yield is 1 of 4, or
// 25%. On day 2, s4 is board 100 again, which leaves s6b as the only first test of DN-2010.
TEST_F(RecordQueriesTest, FirstPassYieldCountsEachBoardsFirstTestOnly) {
  const auto rows = SummaryOf({});
  std::vector<std::string> shown;
  for (const auto& r : rows) shown.push_back(Row(r));
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "2026-12-01 DN-2010 runs 6 passed 2 failed 3 first 4/1",
                       "2026-12-02 DN-2010 runs 2 passed 2 failed 0 first 1/1",
                       "2026-12-02 DN-2020 runs 1 passed 0 failed 1 first 1/0",
                   }));
  EXPECT_DOUBLE_EQ(rows[0].FirstPassYield(), 25.0);
}

// Day 2 has two rows, DN-2010 with 1 pass of 1 first test and DN-2020 with 0 of 1. Their counts
// are summed before the yield is taken: 1 of 2, or 50%. Narrowed to DN-2020, day 1 yields no entry
// at all rather than one with zeros.
TEST_F(RecordQueriesTest, YieldByDayAddsUpTheVariantsOfEachDay) {
  const auto all = YieldByDay(SummaryOf({}), "");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].Day, "2026-12-02");
  EXPECT_EQ(all[1].FirstTests, 2);
  EXPECT_DOUBLE_EQ(all[1].FirstPassYield(), 50.0);
  const auto one = YieldByDay(SummaryOf({}), "DN-2020");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_DOUBLE_EQ(one[0].FirstPassYield(), 0.0);
}

TEST_F(RecordQueriesTest, FiltersLeaveTheFirstTestWhereItWas) {
  struct Case {
    RecordFilter filter;
    std::vector<std::string> rows;
  };
  // The filter's fields are part number, first day and last day. The last day is included: ending
  // at 2026-12-01 still shows all six runs of that day.
  const Case cases[] = {
      {{"DN-2020", "", ""}, {"2026-12-02 DN-2020 runs 1 passed 0 failed 1 first 1/0"}},
      // Board 100's run on day 2 is a retest even when day 1 is not shown.
      {{"DN-2010", "2026-12-02", ""}, {"2026-12-02 DN-2010 runs 2 passed 2 failed 0 first 1/1"}},
      {{"", "", "2026-12-01"}, {"2026-12-01 DN-2010 runs 6 passed 2 failed 3 first 4/1"}},
      {{"DN-9999", "", ""}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> shown;
    for (const auto& r : SummaryOf(c.filter)) shown.push_back(Row(r));
    EXPECT_EQ(shown, c.rows) << c.filter.PartNumber << " " << c.filter.FromDay;
  }
}

// "No hopper" comes from s1a and s3, with the line end trimmed from the reason. The other two
// reasons occur once each, and their order is checked as well. The self test's text joins the
// report's first two lines with a comma, without the "Failure reason is:" lead and the detail line
// below.
TEST_F(RecordQueriesTest, ParetoCountsReasonsMostFrequentFirst) {
  std::vector<ParetoRow> rows;
  std::string error;
  ASSERT_TRUE(Pareto(*db, {}, &rows, &error)) << error;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Reason, "No hopper");
  EXPECT_EQ(rows[0].Count, 2);
  // An empty reason is a self test: counted under the report's heading.
  EXPECT_EQ(rows[1].Reason, "Kelpa board internal self test failure, Code 12 returned");
  EXPECT_EQ(rows[2].Reason, "Meter not found");
}

TEST_F(RecordQueriesTest, HistoryHasEveryRunOfTheBoardInOrder) {
  std::vector<RunRecord> runs;
  std::string error;
  ASSERT_TRUE(History(*db, 100, &runs, &error)) << error;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].Id, "s1a");
  EXPECT_EQ(runs[1].Id, "s1b");
  EXPECT_EQ(runs[2].Id, "s4");
  EXPECT_EQ(runs[0].FailureReason, "No hopper\r\n");
  EXPECT_EQ(runs[2].Stages.size(), 2u);
  // The vector still holds board 100's three runs here, so History must empty it even when it
  // finds nothing.
  ASSERT_TRUE(History(*db, 999, &runs, &error));
  EXPECT_TRUE(runs.empty());
}

TEST_F(RecordQueriesTest, ExportsQuoteAndEscapeWhatTheTextsHold) {
  std::ostringstream csv, json;
  std::string error;
  ASSERT_TRUE(ExportRecords(*db, {"DN-2020", "", ""}, ExportFormat::Csv, csv, &error)) << error;
  const std::string text = csv.str();
  EXPECT_EQ(text.rfind("id,revision,station,", 0), 0u);
  // The reason's line end stays inside the quotes, as part of the field. Stages are written as
  // title=milliseconds joined by semicolons, and the seven commas after them are the seven last
  // columns, empty for this run.
  EXPECT_NE(text.find(",failed,\"  Meter not found\r\n\",\"Failure reason is:   Meter not "
                      "found\r\n\",Program the USB Interface=300;Finishing up=100,,,,,,,\r\n"),
            std::string::npos)
      << text;
  ASSERT_TRUE(ExportRecords(*db, {"DN-2020", "", ""}, ExportFormat::Json, json, &error));
  EXPECT_NE(json.str().find("\"failure_reason\":\"  Meter not found\\r\\n\""), std::string::npos)
      << json.str();
  EXPECT_NE(json.str().find("\"log\":[\"Device opened\",\"\",\"USB Checked to 20000\"]"),
            std::string::npos);
  EXPECT_EQ(CsvField("a \"b\", c"), "\"a \"\"b\"\", c\"");
  // The length is given so that the string is exactly the two bytes, a control character without a
  // short escape and a tab with one.
  EXPECT_EQ(JsonString(std::string("\x01\t", 2)), "\"\\u0001\\t\"");
}

// Runs on the simulated board count in no yield or Pareto unless asked
// for; an export still has them.
TEST_F(RecordQueriesTest, SimulatedRunsAreLeftOutOfTheCountsUnlessAsked) {
  RecordStore store(*db);
  RunRecord simulated = SampleRun("sim1", "2026-12-01T13:00:00.000Z", verdict::kFailed, 900,
                                  "DN-2010", "Simulated fault\r\n");
  // SampleRun leaves the backend unset, and such runs are counted, so only this run is affected by
  // the filter's last field.
  simulated.BoardBackend = board_backend::kSimulated;
  ASSERT_TRUE(store.Save(simulated));
  for (const bool include : {false, true}) {
    RecordFilter filter{"DN-2010", "2026-12-01", "2026-12-01", include};
    std::vector<SummaryRow> summary;
    std::vector<ParetoRow> pareto;
    std::string error;
    ASSERT_TRUE(Summary(*db, filter, &summary, &error)) << error;
    ASSERT_TRUE(Pareto(*db, filter, &pareto, &error)) << error;
    ASSERT_EQ(summary.size(), 1u);
    // Board 900 has no earlier run, so including it adds one run and one first test.
    EXPECT_EQ(summary[0].Runs, include ? 7 : 6) << include;
    EXPECT_EQ(summary[0].FirstTests, include ? 5 : 4) << include;
    bool counted = false;
    for (const auto& row : pareto) counted = counted || row.Reason == "Simulated fault";
    EXPECT_EQ(counted, include);
  }
  std::ostringstream csv;
  std::string error;
  ASSERT_TRUE(ExportRecords(*db, {"DN-2010", "", ""}, ExportFormat::Csv, csv, &error)) << error;
  EXPECT_NE(csv.str().find("sim1,"), std::string::npos);
}

// The part number DN-3000 keeps the fixture's runs out of the export. The run ends as DN-2020 but
// is found under the number it started with. The self test code 0x12 is written in decimal, 18,
// and without quotes in JSON.
TEST_F(RecordQueriesTest, ExportsSayWhoRanTheBoardAndWithWhat) {
  RecordStore store(*db);
  ASSERT_TRUE(store.Save(WithWhoAndWhat(
      SampleRun("w1", "2026-12-03T08:00:00.000Z", verdict::kPassed, 300, "DN-3000"))));
  std::ostringstream csv, json;
  std::string error;
  ASSERT_TRUE(ExportRecords(*db, {"DN-3000", "", ""}, ExportFormat::Csv, csv, &error)) << error;
  EXPECT_NE(csv.str().find(",stages,operator_account,operator_badge,config_file,config_digest,"
                           "board_backend,part_number_end,self_test_code\r\n"),
            std::string::npos)
      << csv.str();
  EXPECT_NE(csv.str().find("Finishing up=100,dora,B-17,Dornick.csv,ab12cd34ef56ab12cd34ef56ab12cd34"
                           "ef56ab12cd34ef56ab12cd34ef56ab12,simulated,DN-2020,18\r\n"),
            std::string::npos)
      << csv.str();
  ASSERT_TRUE(ExportRecords(*db, {"DN-3000", "", ""}, ExportFormat::Json, json, &error)) << error;
  for (const char* field :
       {"\"operator_account\":\"dora\"", "\"operator_badge\":\"B-17\"",
        "\"config_file\":\"Dornick.csv\"", "\"board_backend\":\"simulated\"",
        "\"part_number_end\":\"DN-2020\"", "\"self_test_code\":18",
        "\"config_digest\":\"ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12\""}) {
    EXPECT_NE(json.str().find(field), std::string::npos) << field << "\n" << json.str();
  }
}

// A day range reads only those days of the index, whatever else the filter
// holds; a condition the database cannot seek by would read all of it.
TEST_F(RecordQueriesTest, DayFilterSeeksTheDaysInTheIndex) {
  const RecordFilter filters[] = {
      {"", "2026-12-14", "2026-12-14"},
      {"DN-2010", "2026-12-01", "2026-12-31"},
      {"", "2026-12-14", ""},
  };
  for (const RecordFilter& filter : filters) {
    std::vector<SqlParam> params;
    const std::string sql = SummaryStatement(filter, &params);
    std::vector<SqlRow> plan;
    ASSERT_TRUE(db->Query("EXPLAIN QUERY PLAN " + sql, params, &plan)) << db->Error();
    std::string text;
    // The last column of SQLite's plan rows is the readable detail.
    for (const auto& row : plan) text += row.back().value_or("") + "\n";
    // The parenthesis is left open because a filter with a last day adds a second bound after this
    // one. COVERING means the index alone answers the query, so a column added to the summary but
    // not to the index would fail here.
    EXPECT_NE(text.find("SEARCH runs USING COVERING INDEX runs_by_day (day>?"), std::string::npos)
        << filter.FromDay << "\n"
        << text;
  }
}

// A field starting with =, +, -, @, tab or carriage return gets an apostrophe in front, unless the
// whole field is a number: "-1" stays, "-2+3" and "-" do not. Quoting comes after that, so the
// apostrophe lands inside the quotes, as in "=1,2".
TEST(RecordExportTest, CsvFieldsASpreadsheetWouldRunAreText) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+1+2", "'+1+2"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\t=1", "'\t=1"},
      {"\r=1", "\"'\r=1\""},
      {"=1,2", "\"'=1,2\""},
      {"-1", "-1"},  // a number stays a number
      {"-", "'-"},
      {"DN-2010", "DN-2010"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvField(c.in), c.out) << c.in;
}

TEST(RecordTimeTest, UtcTextsOfKnownMoments) {
  struct Case {
    int64_t ms;
    const char* text;
  };
  // The leap day cases differ on purpose: 2000 divides by 400 and has a 29 February, while 2100
  // does not, so one millisecond before its 1 March is still 28 February.
  const Case cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {951782400123, "2000-02-29T00:00:00.123Z"},
      {UtcMsOfDay(2026, 12, 14) + 5800, "2026-12-14T00:00:05.800Z"},
      {UtcMsOfDay(2100, 3, 1) - 1, "2100-02-28T23:59:59.999Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatUtc(c.ms), c.text);
}

}  // namespace
