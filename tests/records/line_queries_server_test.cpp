// The line's views over a line's server (a throwaway PostgreSQL database):
// the same figures, worked out by hand, as over a station's file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "line_figures.h"
#include "line_summary_checks.h"
#include "pg_cluster.h"
#include "records/pg_db.h"
#include "records/record_schema.h"

namespace {

// A database of its own on the program's throwaway server, and a connection
// to it, not yet migrated.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(database.Problem().empty()) << database.Problem();
    db = PgDb::Connect(database.ConnectionString(), &error);
    ASSERT_TRUE(db) << error;
  }
  PgDatabase database;
  std::string error;
  std::unique_ptr<PgDb> db;
};
using LineQueriesServerTest = ServerTest;
using LineSummaryServerTest = ServerTest;

TEST_F(LineQueriesServerTest, ServerGivesTheFiguresWorkedOutByHand) {
  ASSERT_TRUE(MigrateRecords(*db, &error)) << error;
  ASSERT_NO_FATAL_FAILURE(line_figures::Fill(*db));
  line_figures::CheckAll(*db);
  // The line's view only reads: after ReadOnlySession the session can write
  // nothing, even as the tables' owner, and the views still answer.
  ASSERT_TRUE(ReadOnlySession(*db, &error)) << error;
  EXPECT_FALSE(db->Exec("UPDATE runs SET revision = revision + 1", {}));
  EXPECT_NE(db->Error().find("read-only"), std::string::npos) << db->Error();
  line_figures::CheckYield(*db);
}

TEST_F(LineSummaryServerTest, KeptEqualToARecountThroughEveryChangeOfTheRecords) {
  ASSERT_TRUE(MigrateRecords(*db, &error)) << error;
  line_summary_checks::KeptThroughEveryChange(*db);
}

TEST_F(LineSummaryServerTest, MigrationFillsItFromTheRecordsThereAre) {
  line_summary_checks::FilledByTheMigration(*db);
}

}  // namespace
