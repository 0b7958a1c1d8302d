// The line's views over a station's file, against figures worked out by
// hand (tests/records/line_figures.h).
#include "records/line_queries.h"

#include <gtest/gtest.h>

#include "line_figures.h"
#include "records/record_schema.h"
#include "records/sqlite_db.h"
#include "support/temp_dir.h"

namespace {

TEST(LineQueriesTest, StationFileGivesTheFiguresWorkedOutByHand) {
  TempDir dir;
  std::string error;
  auto db = SqliteDb::Open(dir.File("r.sqlite3"), SqliteDb::Mode::Create, &error);
  ASSERT_TRUE(db && MigrateRecords(*db, &error)) << error;
  ASSERT_NO_FATAL_FAILURE(line_figures::Fill(*db));
  line_figures::CheckAll(*db);
}

}  // namespace
