// The Windows station's connection to the line server: over TLS, with the
// password taken by libpq from %APPDATA%\postgresql\pgpass.conf (the
// connection string holds none).
#include <gtest/gtest.h>

#include "pg_cluster.h"
#include "records/pg_db.h"

TEST(RecordsServerWindowsTest, ConnectsOverTlsWithThePasswordFromPgpass) {
  PgDatabase database;
  ASSERT_TRUE(database.Problem().empty()) << database.Problem();
  ASSERT_EQ(database.ConnectionString().find("password"), std::string::npos);
  std::string error;
  auto db = PgDb::Connect(database.ConnectionString(), &error);
  ASSERT_TRUE(db) << error;
  std::vector<SqlRow> rows;
  ASSERT_TRUE(db->Query("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()", {}, &rows))
      << db->Error();
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_TRUE(rows[0][0]);
  EXPECT_EQ(*rows[0][0], "t");
  // The server does ask for the password: a wrong one given instead of
  // pgpass.conf's is refused.
  EXPECT_FALSE(PgDb::Connect(database.ConnectionString() + " password=wrong", &error));
}
