// The line's views over a station's file, against figures worked out by
// hand (tests/records/line_figures.h).
#include "records/line_queries.h"

#include <gtest/gtest.h>

#include <sstream>

#include "line_commands.h"
#include "line_figures.h"
#include "line_summary_checks.h"
#include "records/record_schema.h"
#include "records/sqlite_db.h"
#include "support/temp_dir.h"

namespace {

TEST(LineQueriesTest, StationFileGivesTheFiguresWorkedOutByHand) {
  TempDir dir;
  std::string error;
  auto db = SqliteDb::Open(dir.File("r.sqlite3"), SqliteDb::Mode::Create, &error);
  ASSERT_TRUE(db && MigrateRecords(*db, &error)) << error;
  // An ASSERT that fails inside Fill only returns from Fill; without this wrapper the checks would
  // go on over half-filled tables.
  ASSERT_NO_FATAL_FAILURE(line_figures::Fill(*db));
  line_figures::CheckAll(*db);
}

TEST(LineSummaryTest, KeptEqualToARecountThroughEveryChangeOfTheRecords) {
  TempDir dir;
  std::string error;
  auto db = SqliteDb::Open(dir.File("r.sqlite3"), SqliteDb::Mode::Create, &error);
  ASSERT_TRUE(db && MigrateRecords(*db, &error)) << error;
  // Each change is followed by comparing the kept tables with a recount made in a transaction that
  // is rolled back, so the comparison itself leaves the summary as it was.
  line_summary_checks::KeptThroughEveryChange(*db);
}

TEST(LineSummaryTest, MigrationFillsItFromTheRecordsThereAre) {
  TempDir dir;
  std::string error;
  auto db = SqliteDb::Open(dir.File("r.sqlite3"), SqliteDb::Mode::Create, &error);
  // Not migrated here, unlike in the tests above: the helper stops at schema 6, saves the runs and
  // only then migrates on, so the fill has records to work from.
  ASSERT_TRUE(db) << error;
  line_summary_checks::FilledByTheMigration(*db);
}

// station-records' line views: the same figures as a table, CSV and JSON.
TEST(LineCommandsTest, StationsInEachFormat) {
  TempDir dir;
  std::string error;
  auto db = SqliteDb::Open(dir.File("r.sqlite3"), SqliteDb::Mode::Create, &error);
  ASSERT_TRUE(db && MigrateRecords(*db, &error)) << error;
  ASSERT_NO_FATAL_FAILURE(line_figures::Fill(*db));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  // The percentage is first tests passed over first tests: 3 of 6 at line1-a gives 50.0, 1 of 4 at
  // line1-b gives 25.0. CSV lines end in \r\n, the table's in \n. An unknown format or a surplus
  // argument gives status 2 and leaves out empty.
  const Case cases[] = {
      {{"stations"},
       0,
       "station  runs  first_tests  first_pass_%  median_ms  p95_ms\n"
       "line1-a     9            6          50.0      55000   60000\n"
       "line1-b    10            4          25.0      70000   80000\n"},
      {{"stations", "--format", "csv"},
       0,
       "station,runs,first_tests,first_pass_%,median_ms,p95_ms\r\n"
       "line1-a,9,6,50.0,55000,60000\r\nline1-b,10,4,25.0,70000,80000\r\n"},
      {{"operators", "--format", "json"},
       0,
       "[\n {\"operator\": \"alice\", \"runs\": 10, \"first_tests\": 6, \"first_pass_%\": 50.0,"
       " \"median_ms\": 55000, \"p95_ms\": 80000},\n {\"operator\": \"bob\", \"runs\": 9,"
       " \"first_tests\": 4, \"first_pass_%\": 25.0, \"median_ms\": 65000, \"p95_ms\": "
       "70000}\n]\n"},
      {{"yield", "--format", "xml"}, 2, ""},
      {{"rows", "extra"}, 2, ""},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    // The text in err is shown when the status differs but is not compared.
    EXPECT_EQ(RunLineCommand(*db, {}, c.args, out, err), c.status) << c.args[0] << err.str();
    EXPECT_EQ(out.str(), c.out) << c.args[0];
  }
}

}  // namespace

// A file last opened by an older station lacks the line summary: the views
// say so and how to mend it, instead of a bare "no such table".
TEST(LineCommandsTest, AnOlderFileIsNamedAsSuch) {
  TempDir dir;
  std::string error;
  auto db = SqliteDb::Open(dir.File("r.sqlite3"), SqliteDb::Mode::Create, &error);
  // The third argument stops the migration at schema 6, leaving the file as an older station
  // would.
  ASSERT_TRUE(db && MigrateRecords(*db, &error, 6)) << error;
  std::ostringstream out, err;
  // Status 1 sets a file that cannot answer apart from the 2 for bad arguments.
  EXPECT_EQ(RunLineCommand(*db, {}, {"yield"}, out, err), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find("at schema 6 and this program reads schema 7"), std::string::npos)
      << err.str();
  // Migrating the same file in place is enough: yield then returns 0, even though no runs were
  // saved.
  ASSERT_TRUE(MigrateRecords(*db, &error)) << error;
  std::ostringstream out2, err2;
  EXPECT_EQ(RunLineCommand(*db, {}, {"yield"}, out2, err2), 0) << err2.str();
}
