// Least privilege on the line's server: the administrator creates the
// tables and grants the stations' role what docs/records.md says, exactly;
// with that role a station forwards its records but cannot delete, rewrite
// or drop anything, nor write another station's records.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "documented_sql.h"
#include "pg_cluster.h"
#include "record_samples.h"
#include "records/forwarder.h"
#include "records/line_queries.h"
#include "records/pg_db.h"
#include "records/record_queries.h"
#include "records/record_schema.h"
#include "records/record_store.h"
#include "records/server_setup.h"
#include "records/sqlite_db.h"
#include "sql_checks.h"

namespace {

class RecordsPrivilegeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(database.Problem().empty()) << database.Problem();
    admin = Connect(database.ConnectionString());
    ASSERT_TRUE(admin);
    // The documentation's roles, by its names: the server's, not the
    // database's, so they go when the case does.
    database.DropRolesAtEnd({"station_line1_a", "records_line", "records_station"});
    std::string error;
    ASSERT_TRUE(MigrateRecords(*admin, &error)) << error;  // station-records migrate --server
    ASSERT_TRUE(admin->Exec("CREATE ROLE records_station NOLOGIN", {})) << admin->Error();
    ASSERT_TRUE(
        RunDocumentedSql(*admin, "GRANT EXECUTE", Scalar(*admin, "SELECT current_database()")));
    stationAccountSql = DocumentedBlock("INSERT INTO station_accounts");
    sharedLoginSql = DocumentedBlock("INSERT INTO shared_logins");
    // Another station's record, already on the server.
    RecordStore store(*admin);
    RunRecord other = StationRun("b1", "line1-b", 500);
    other.Verdict = verdict::kFailed;
    other.FailureReason = "No hopper\r\n";
    ASSERT_TRUE(store.Save(other)) << store.Error();
  }

  PgDatabase database;
  TempDir dir;
  std::unique_ptr<PgDb> admin;
  std::string stationAccountSql, sharedLoginSql;
};

// The shared login, trusted with every station's records.
TEST_F(RecordsPrivilegeTest, StationRoleForwardsButCannotChangeAnotherStationsRecord) {
  ASSERT_TRUE(RunSql(*admin, sharedLoginSql));
  auto station = Connect(database.ConnectionString("records_line"));
  ASSERT_TRUE(station);
  std::string error;
  auto local = SqliteDb::Open(dir.File("a.sqlite3"), SqliteDb::Mode::Create, &error);
  ASSERT_TRUE(local && MigrateRecords(*local, &error)) << error;
  RecordStore localStore(*local), serverStore(*station);
  ASSERT_TRUE(localStore.Save(StationRun("a1", "line1-a", 100)));
  RunRecord second = StationRun("a2", "line1-a", 500);  // the same board as b1, retested
  second.StartedAt = "2026-12-14T09:00:00.000Z";
  ASSERT_TRUE(localStore.Save(second));
  EXPECT_EQ(ForwardPending(localStore, serverStore, 100, &error), 2) << error;
  // A newer revision of its own record replaces the older one.
  RunRecord failed = *localStore.Load("a1");
  failed.Revision = 2;
  failed.Verdict = verdict::kFailed;
  failed.FailureReason = "Board failure detected by operator\r\n";
  ASSERT_TRUE(localStore.Save(failed));
  EXPECT_EQ(ForwardPending(localStore, serverStore, 100, &error), 1) << error;
  EXPECT_EQ(Scalar(*admin, "SELECT verdict || revision FROM runs WHERE id = 'a1'"), "failed2");
  EXPECT_EQ(Scalar(*admin, "SELECT first_test FROM runs WHERE id = 'a2'"), "0")
      << "board 500's first test was b1's";

  const char* refused[] = {
      "DELETE FROM runs",
      "DELETE FROM run_stages",
      "DELETE FROM run_logs WHERE run_id = 'b1'",
      "UPDATE runs SET verdict = 'passed' WHERE id = 'b1'",
      "UPDATE run_stages SET title = 'x'",
      "INSERT INTO runs (id) VALUES ('x')",
      "DROP TABLE runs",
      "TRUNCATE runs",
      "ALTER TABLE runs ADD COLUMN x TEXT",
      "CREATE TABLE runs2 (x TEXT)",
      "UPDATE schema_version SET version = 1",
      "DELETE FROM line_runs",
      "UPDATE line_board_times SET runs = 0",
      "DELETE FROM line_row_times",
      "CREATE OR REPLACE FUNCTION records_save(run json, stages json, log text) RETURNS boolean"
      " LANGUAGE sql AS 'SELECT true'",
  };
  for (const char* sql : refused) EXPECT_FALSE(station->Exec(sql, {})) << sql;
  // The server says it trusts the shared login.
  ServerSetup setup;
  ASSERT_TRUE(ReadServerSetup(*station, &setup, &error)) << error;
  EXPECT_EQ(setup.SharedLogins, std::vector<std::string>{"records_line"});
  EXPECT_EQ(ServerModeText(setup).rfind("shared login: records_line trusted", 0), 0u)
      << ServerModeText(setup);
  // It reads the line's views, which the owner's save kept up to date.
  LineViews views;
  ASSERT_TRUE(ReadLineViews(*station, {}, &views, &error)) << error;
  EXPECT_EQ(views.Stations.size(), 2u);

  // Through the save function: another station's record, or a newer
  // revision of it claimed by this station, is refused.
  RunRecord rewrite = StationRun("b1", "line1-a", 500);
  rewrite.Revision = 9;
  EXPECT_FALSE(serverStore.Save(rewrite));
  EXPECT_NE(serverStore.Error().find("another station"), std::string::npos) << serverStore.Error();
  EXPECT_EQ(
      Scalar(*admin, "SELECT station || ' ' || verdict || revision FROM runs WHERE id = 'b1'"),
      "line1-b failed1");
  EXPECT_EQ(Scalar(*admin, "SELECT COUNT(*) FROM run_stages WHERE run_id = 'b1'"), "2");
}

// The owner's records_save keeps who ran the board and with what; a
// station of an earlier version, which sends none of it, still saves.
TEST_F(RecordsPrivilegeTest, SaveFunctionKeepsWhoRanTheBoardAndWithWhat) {
  ASSERT_TRUE(RunSql(*admin, sharedLoginSql));
  auto station = Connect(database.ConnectionString("records_line"));
  ASSERT_TRUE(station);
  RecordStore serverStore(*station);
  const RunRecord full = WithWhoAndWhat(StationRun("w1", "line1-a", 700));
  ASSERT_TRUE(serverStore.Save(full)) << serverStore.Error();
  auto loaded = RecordStore(*admin).Load("w1");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(WhoAndWhatText(*loaded), WhoAndWhatText(full));
  EXPECT_EQ(Scalar(*admin,
                   "SELECT board_backend || ' ' || self_test_code FROM runs"
                   " WHERE id = 'w1'"),
            "simulated 18");
  // The server's yield leaves the simulated run out unless asked.
  for (const bool include : {false, true}) {
    RecordFilter filter{"DN-2010", "", "", include};
    std::vector<SummaryRow> summary;
    std::string error;
    ASSERT_TRUE(Summary(*admin, filter, &summary, &error)) << error;
    int64_t runs = 0;
    for (const auto& row : summary) runs += row.Runs;
    EXPECT_EQ(runs, std::stoll(
                        Scalar(*admin, "SELECT COUNT(*) FROM runs WHERE part_number = 'DN-2010'")) -
                        (include ? 0 : 1))
        << include;
  }
  std::vector<SqlRow> rows;
  ASSERT_TRUE(station->Query(
      "SELECT records_save(json_build_object('id', 'old1', 'revision', '1', 'station', 'line1-a',"
      " 'program_version', '2.0', 'started_at', '2026-12-14T07:00:00.000Z', 'ended_at',"
      " '2026-12-14T07:01:00.000Z', 'sequence', 'retest', 'part_number', 'DN-2010',"
      " 'hardware_type', 'USB Power', 'chip_serial', 'DK', 'software_version', '',"
      " 'application_id', '1', 'self_test', '1', 'frames_sent', '0', 'frames_echoed', '0',"
      " 'frames_in_error', '0', 'verdict', 'passed', 'failure_reason', '', 'failure_report', '',"
      " 'failure_label', ''), '[]'::json, '')",
      {}, &rows))
      << station->Error();
  auto old = RecordStore(*admin).Load("old1");
  ASSERT_TRUE(old);
  EXPECT_EQ(WhoAndWhatText(*old), WhoAndWhatText(RunRecord{}));
}

TEST_F(RecordsPrivilegeTest, StationAccountWritesOnlyItsOwnStationsRecords) {
  ASSERT_TRUE(RunSql(*admin, stationAccountSql));
  auto account = Connect(database.ConnectionString("station_line1_a"));
  ASSERT_TRUE(account);
  RecordStore store(*account);
  EXPECT_TRUE(store.Save(StationRun("a1", "line1-a", 100))) << store.Error();
  EXPECT_FALSE(store.Save(StationRun("x1", "line1-b", 101))) << "a record in another's name";
  RunRecord rewrite = StationRun("b1", "line1-b", 500);
  rewrite.Revision = 2;
  EXPECT_FALSE(store.Save(rewrite));
  EXPECT_FALSE(store.Refused()) << "a refusal of the account, not of the record's values";
  EXPECT_EQ(Scalar(*admin, "SELECT string_agg(id, ',' ORDER BY id) FROM runs"), "a1,b1");
  EXPECT_EQ(Scalar(*admin, "SELECT revision FROM runs WHERE id = 'b1'"), "1");
}

TEST(RecordsServerSchemaTest, StationNeverCreatesTheServersTables) {
  PgDatabase database;
  ASSERT_TRUE(database.Problem().empty()) << database.Problem();
  TempDir dir;
  const std::string path = dir.File("records.sqlite3");
  ASSERT_NO_FATAL_FAILURE(SaveInNewRecordFile(path, StationRun("a1", "line1-a", 100)));
  std::vector<std::string> logged;
  std::mutex logMutex;
  {
    RecordForwarder forwarder({path, database.ConnectionString(), 200, 50, 200, "3.0"},
                              [&](const std::string& line) {
                                std::lock_guard<std::mutex> lock(logMutex);
                                logged.push_back(line);
                              });
    for (int i = 0; i < 600; ++i) {
      {
        std::lock_guard<std::mutex> lock(logMutex);
        if (!logged.empty()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ASSERT_FALSE(logged.empty());
  EXPECT_NE(logged[0].find("station-records migrate --server"), std::string::npos) << logged[0];
  auto admin = Connect(database.ConnectionString());
  ASSERT_TRUE(admin);
  EXPECT_EQ(Scalar(*admin, "SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public'"), "0");
}

}  // namespace
