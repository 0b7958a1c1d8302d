// The cases' databases on the program's shared server: each case sees
// only its own tables, and nothing of a case is left once it ends, its
// roles included.
#include <gtest/gtest.h>

#include "pg_cluster.h"
#include "records/pg_db.h"
#include "sql_checks.h"

namespace {

TEST(PgDatabaseTest, CasesShareTheServerButNothingElse) {
  std::string ended;
  {
    PgDatabase first, second;
    ASSERT_TRUE(first.Problem().empty()) << first.Problem();
    ASSERT_TRUE(second.Problem().empty()) << second.Problem();
    auto a = Connect(first.ConnectionString());
    auto b = Connect(second.ConnectionString());
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->Exec("CREATE TABLE runs (id TEXT)", {})) << a->Error();
    EXPECT_EQ(Scalar(*b, "SELECT COUNT(*) FROM pg_tables WHERE tablename = 'runs'"), "0");
    EXPECT_EQ(Scalar(*a, "SHOW data_directory"), Scalar(*b, "SHOW data_directory"));
    first.DropRolesAtEnd({"case_test_role"});
    ASSERT_TRUE(a->Exec("CREATE ROLE case_test_role LOGIN", {})) << a->Error();
    ASSERT_TRUE(a->Exec("GRANT SELECT ON runs TO case_test_role", {})) << a->Error();
    ended = Scalar(*a, "SELECT current_database()");
  }
  PgDatabase later;
  ASSERT_TRUE(later.Problem().empty()) << later.Problem();
  auto db = Connect(later.ConnectionString());
  ASSERT_TRUE(db);
  EXPECT_NE(Scalar(*db, "SELECT current_database()"), ended);
  EXPECT_EQ(Scalar(*db, "SELECT COUNT(*) FROM pg_database WHERE datname = $1", {ended}), "0");
  EXPECT_EQ(Scalar(*db, "SELECT COUNT(*) FROM pg_roles WHERE rolname = 'case_test_role'"), "0");
}

}  // namespace
