// The line's views over a line's server (a throwaway PostgreSQL database):
// the same figures, worked out by hand, as over a station's file.
#include <gtest/gtest.h>

#include "line_figures.h"
#include "pg_cluster.h"
#include "records/pg_db.h"
#include "records/record_schema.h"

namespace {

TEST(LineQueriesServerTest, ServerGivesTheFiguresWorkedOutByHand) {
  PgDatabase database;
  ASSERT_TRUE(database.Problem().empty()) << database.Problem();
  std::string error;
  auto db = PgDb::Connect(database.ConnectionString(), &error);
  ASSERT_TRUE(db && MigrateRecords(*db, &error)) << error;
  ASSERT_NO_FATAL_FAILURE(line_figures::Fill(*db));
  line_figures::CheckAll(*db);
  // The line's view only reads: after ReadOnlySession the session can write
  // nothing, even as the tables' owner, and the views still answer.
  ASSERT_TRUE(ReadOnlySession(*db, &error)) << error;
  EXPECT_FALSE(db->Exec("UPDATE runs SET revision = revision + 1", {}));
  EXPECT_NE(db->Error().find("read-only"), std::string::npos) << db->Error();
  line_figures::CheckYield(*db);
}

}  // namespace
