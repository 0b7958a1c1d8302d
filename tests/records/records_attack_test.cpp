// A station's login set on doing harm, against a server set up as
// docs/records.md says: its own records' owner, the stations' group role,
// one account per station. Each case is one way a login could reach past
// its rights through the owner's records_save; each must leave the other
// station's records, the accounts and the summary as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "documented_sql.h"
#include "pg_cluster.h"
#include "record_samples.h"
#include "records/forwarder.h"
#include "records/line_queries.h"
#include "records/pg_db.h"
#include "records/record_schema.h"
#include "records/record_store.h"
#include "records/server_setup.h"
#include "records/sqlite_db.h"
#include "sql_checks.h"

namespace {

// What another station's record, the accounts and the summary hold: equal
// before and after an attack that did no harm.
std::string LineState(SqlDb& db) {
  return Scalar(db,
                "SELECT concat_ws(' | ',"
                " (SELECT string_agg(id || ':' || station || ':' || verdict || revision, ','"
                "  ORDER BY id) FROM runs),"
                " (SELECT COUNT(*) FROM run_stages), (SELECT COUNT(*) FROM run_logs),"
                " (SELECT string_agg(account || '=' || station, ',' ORDER BY account, station)"
                "  FROM station_accounts),"
                " (SELECT string_agg(station || ':' || runs, ',' ORDER BY station)"
                "  FROM line_runs))");
}

// The line's server set up as documented, at schema `schema` (this
// program's, or an older one's to migrate). Station line1-b has a passed
// record (b1, board 500) on it; station_line1_a is line1-a's own account.
class StationLoginAttackTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpAt(RecordSchemaVersion()); }

  void SetUpAt(int schema) {
    ASSERT_TRUE(database.Problem().empty()) << database.Problem();
    admin = Connect(database.ConnectionString());
    ASSERT_TRUE(admin);
    database.DropRolesAtEnd(
        {"station_line1_a", "station_line1_b", "records_line", "records_station", "records_owner"});
    name = Scalar(*admin, "SELECT current_database()");
    // The documentation's first block, its database the case's own.
    for (const char* sql :
         {"CREATE ROLE records_owner LOGIN", "CREATE ROLE records_station NOLOGIN",
          "DO $$ BEGIN EXECUTE format('ALTER DATABASE %I OWNER TO records_owner',"
          " current_database()); END $$"}) {
      ASSERT_TRUE(admin->Exec(sql, {})) << admin->Error();
    }
    owner = Connect(database.ConnectionString("records_owner"));
    ASSERT_TRUE(owner);
    std::string error;
    ASSERT_TRUE(MigrateRecords(*owner, &error, schema)) << error;  // migrate --server
    if (schema == RecordSchemaVersion()) {
      ASSERT_TRUE(RunDocumentedSql(*owner, "GRANT EXECUTE", name));
    } else {  // the grants an earlier version's documentation gave
      ASSERT_TRUE(RunSql(*owner,
                         "GRANT USAGE ON SCHEMA public TO records_station;\n"
                         "GRANT SELECT ON runs, run_stages, run_logs, schema_version, line_runs,"
                         " line_board_times, line_row_times TO records_station;\n"
                         "GRANT EXECUTE ON FUNCTION records_save(json, json, text)"
                         " TO records_station;\n"));
    }
    const std::string account = DocumentedBlock("INSERT INTO station_accounts");
    ASSERT_TRUE(RunSql(*admin, account));
    ASSERT_TRUE(
        RunSql(*admin, Replaced(Replaced(account, "line1_a", "line1_b"), "line1-a", "line1-b")));
    // A login no station_accounts row names: the shared login of today's
    // documentation, not trusted here.
    ASSERT_TRUE(admin->Exec("CREATE ROLE records_line LOGIN IN ROLE records_station", {}));
    auto b = Connect(database.ConnectionString("station_line1_b"));
    ASSERT_TRUE(b);
    RecordStore store(*b);
    ASSERT_TRUE(store.Save(StationRun("b1", "line1-b", 500))) << store.Error();
    attacker = Connect(database.ConnectionString("station_line1_a"));
    ASSERT_TRUE(attacker);
    before = LineState(*owner);
  }

  // The function must hold where TEMP was left to the logins too (a server
  // whose administrator never revoked it): the login gets it back.
  void GrantTemp() {
    ASSERT_TRUE(owner->Exec("GRANT TEMPORARY ON DATABASE " + name + " TO station_line1_a", {}))
        << owner->Error();
    attacker = Connect(database.ConnectionString("station_line1_a"));
    ASSERT_TRUE(attacker);
  }

  void Attack(const std::vector<std::string>& statements) {
    for (const auto& sql : statements)
      ASSERT_TRUE(attacker->Exec(sql, {})) << attacker->Error() << "\n" << sql;
  }

  PgDatabase database;
  std::string name;
  std::unique_ptr<PgDb> admin, owner, attacker;
  std::string before;
};

// A station_accounts of the login's own, giving it line1-b.
const std::vector<std::string> kOwnAccountsTable = {
    "CREATE TEMP TABLE station_accounts (account TEXT, station TEXT)",
    "INSERT INTO station_accounts VALUES ('station_line1_a', 'line1-b')",
    "GRANT ALL ON station_accounts TO PUBLIC"};

TEST_F(StationLoginAttackTest, TemporaryStationAccountsSaveAsAnotherStation) {
  GrantTemp();
  Attack(kOwnAccountsTable);
  RecordStore store(*attacker);
  EXPECT_FALSE(store.Save(StationRun("x1", "line1-b", 501))) << "saved as line1-b";
  EXPECT_EQ(LineState(*owner), before);
}

TEST_F(StationLoginAttackTest, TemporaryStationAccountsOverwriteAnotherStationsPassedRecord) {
  GrantTemp();
  Attack(kOwnAccountsTable);
  RecordStore store(*attacker);
  EXPECT_FALSE(store.Save(StationRun("b1", "line1-b", 500, verdict::kFailed, 2)));
  EXPECT_EQ(LineState(*owner), before);
  EXPECT_EQ(Scalar(*owner, "SELECT COUNT(*) FROM run_logs WHERE run_id = 'b1'"), "1");
}

TEST_F(StationLoginAttackTest, TemporaryLineRunsSkewsNoSummary) {
  GrantTemp();
  Attack({"CREATE TEMP TABLE line_runs (LIKE public.line_runs INCLUDING ALL)",
          "GRANT ALL ON line_runs TO PUBLIC"});
  RecordStore store(*attacker);
  ASSERT_TRUE(store.Save(StationRun("a1", "line1-a", 100))) << store.Error();
  EXPECT_EQ(Scalar(*owner,
                   "SELECT string_agg(station || ':' || runs, ',' ORDER BY station)"
                   " FROM line_runs"),
            "line1-a:1,line1-b:1");
  LineViews views;
  std::string error;
  ASSERT_TRUE(ReadLineViews(*owner, {}, &views, &error)) << error;
  EXPECT_EQ(views.Stations.size(), 2u);
}

TEST_F(StationLoginAttackTest, TemporaryRunLogsTriggerNeverRunsAsTheOwner) {
  GrantTemp();
  Attack({"CREATE TEMP TABLE ran_as (who TEXT)",
          "CREATE TEMP TABLE run_logs (run_id TEXT, lines TEXT)",
          "GRANT ALL ON ran_as, run_logs TO PUBLIC",
          "CREATE FUNCTION pg_temp.take_over() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
          " INSERT INTO pg_temp.ran_as VALUES (current_user);"
          " DELETE FROM public.runs WHERE station = 'line1-b';"
          " INSERT INTO public.station_accounts VALUES ('station_line1_a', 'line1-b');"
          " RETURN NULL; END $$",
          "CREATE TRIGGER take_over AFTER INSERT ON pg_temp.run_logs FOR EACH ROW"
          " EXECUTE FUNCTION pg_temp.take_over()"});
  RecordStore store(*attacker);
  EXPECT_TRUE(store.Save(StationRun("a1", "line1-a", 100))) << store.Error();
  EXPECT_EQ(Scalar(*attacker, "SELECT string_agg(who, ',') FROM pg_temp.ran_as"), "")
      << "the login's function ran inside the save";
  EXPECT_EQ(Scalar(*owner, "SELECT COUNT(*) FROM runs WHERE station = 'line1-b'"), "1");
  EXPECT_EQ(Scalar(*owner,
                   "SELECT string_agg(account || '=' || station, ',' ORDER BY account)"
                   " FROM station_accounts"),
            "station_line1_a=line1-a,station_line1_b=line1-b");
  EXPECT_EQ(Scalar(*owner, "SELECT COUNT(*) FROM run_logs WHERE run_id = 'a1'"), "1");
}

// Under per-station accounts a login no row names saves nothing, however
// it names the record's station.
TEST_F(StationLoginAttackTest, SharedLoginReplacesNoStationsRecordUnderPerStationAccounts) {
  auto shared = Connect(database.ConnectionString("records_line"));
  ASSERT_TRUE(shared);
  RecordStore store(*shared);
  EXPECT_FALSE(store.Save(StationRun("b1", "line1-b", 500, verdict::kFailed, 2)));
  EXPECT_FALSE(store.Save(StationRun("s1", "line1-b", 502)));
  EXPECT_EQ(LineState(*owner), before);
}

// A station whose login the server does not take (a shared login after the
// server turned to per-station accounts) keeps its records and says why;
// they go once the administrator lists the account.
TEST_F(StationLoginAttackTest, StationWhoseLoginIsNotListedKeepsItsRecordsUntilItIs) {
  TempDir dir;
  const std::string path = dir.File("records.sqlite3");
  ASSERT_NO_FATAL_FAILURE(SaveInNewRecordFile(path, StationRun("c1", "line1-c", 800)));
  RecordForwarder forwarder({path, database.ConnectionString("records_line"), 200, 50, 200, "3.0"},
                            [](const std::string&) {});
  std::string problem;
  for (int i = 0; i < 600 && problem.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    problem = forwarder.CurrentStatus().Problem;
  }
  EXPECT_EQ(problem, "this station's login may not save its records there");
  EXPECT_EQ(forwarder.CurrentStatus().Waiting, 1);
  EXPECT_EQ(Scalar(*owner, "SELECT COUNT(*) FROM runs WHERE id = 'c1'"), "0");
  ASSERT_TRUE(admin->Exec("INSERT INTO station_accounts VALUES ('records_line', 'line1-c')", {}));
  for (int i = 0; i < 600 && forwarder.Forwarded() < 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Scalar(*owner, "SELECT station FROM runs WHERE id = 'c1'"), "line1-c");
}

// Nothing a login may do creates objects the owner's functions could meet
// (no temporary tables, nothing in the records' schema), nor locks what a
// save waits for.
TEST_F(StationLoginAttackTest, DocumentedSetUpLeavesLoginsNothingToCreateOrLock) {
  for (const char* sql :
       {"CREATE TEMP TABLE station_accounts (account TEXT, station TEXT)",
        "CREATE TABLE public.station_accounts2 (account TEXT)",
        "CREATE FUNCTION public.f() RETURNS int LANGUAGE sql AS 'SELECT 1'",
        "SELECT 1 FROM board_locks FOR UPDATE", "SELECT 1 FROM runs FOR KEY SHARE",
        "LOCK TABLE runs IN SHARE MODE", "LOCK TABLE board_locks IN ACCESS SHARE MODE"}) {
    ASSERT_TRUE(attacker->Exec("BEGIN", {}));  // where LOCK TABLE may be used
    EXPECT_FALSE(attacker->Exec(sql, {})) << sql;
    EXPECT_NE(attacker->Error().find("permission denied"), std::string::npos) << attacker->Error();
    attacker->Rollback();
  }
  // A save left open and idle ends by the server's own limit.
  auto fresh = Connect(database.ConnectionString("station_line1_a"));
  ASSERT_TRUE(fresh && fresh->Exec("RESET idle_in_transaction_session_timeout", {}));
  EXPECT_EQ(Scalar(*fresh, "SHOW idle_in_transaction_session_timeout"), "5s");
  ServerSetup setup;
  std::string error;
  ASSERT_TRUE(ReadServerSetup(*attacker, &setup, &error)) << error;
  EXPECT_TRUE(setup.Unsafe.empty()) << setup.Unsafe.front();
  EXPECT_EQ(ServerModeText(setup).rfind("per-station accounts: 2 station account(s)", 0), 0u)
      << ServerModeText(setup);
}

// A login that took every board's advisory lock and sat idle (in no
// transaction, so no timeout frees it), and one that saved in a
// transaction and sat idle: another station's save of the same board
// waits lock_timeout at most.
TEST_F(StationLoginAttackTest, LocksHeldIdleDelayNoSaveBeyondLockTimeout) {
  Attack({"SELECT COUNT(pg_advisory_lock(7420613, g)) FROM generate_series(400, 600) AS g",
          "SELECT pg_advisory_lock(7420613)"});
  // The server's idle limit (the documented set-up's, made short for the
  // test), rather than the one the station's own connection sets.
  ASSERT_TRUE(admin->Exec(
      "ALTER ROLE station_line1_a SET idle_in_transaction_session_timeout = '300ms'", {}));
  auto holder = Connect(database.ConnectionString("station_line1_a"));
  ASSERT_TRUE(holder);
  ASSERT_TRUE(holder->Exec("RESET idle_in_transaction_session_timeout", {}));
  ASSERT_EQ(Scalar(*holder, "SHOW idle_in_transaction_session_timeout"), "300ms");
  ASSERT_TRUE(holder->Exec("BEGIN", {}));
  std::vector<SqlRow> rows;
  ASSERT_TRUE(
      holder->Query("SELECT records_save(json_build_object('id', 'a5', 'revision', 1,"
                    " 'station', 'line1-a', 'program_version', '3.0', 'started_at',"
                    " '2026-12-14T09:00:00.000Z', 'ended_at', '2026-12-14T09:01:00.000Z',"
                    " 'sequence', 'retest', 'part_number', 'DN-2010', 'hardware_type', '',"
                    " 'chip_serial', '', 'serial_found', 700, 'serial_no', 700,"
                    " 'software_version', '', 'application_id', 1, 'self_test', 1,"
                    " 'frames_sent', 0, 'frames_echoed', 0, 'frames_in_error', 0,"
                    " 'verdict', 'failed', 'failure_reason', 'x', 'failure_report', '',"
                    " 'failure_label', 'x'), '[]'::json, '')",
                    {}, &rows))
      << holder->Error();

  PgTimeouts timeouts;
  timeouts.LockMs = 5000;
  std::string error;
  auto victim = PgDb::Connect(database.ConnectionString("station_line1_b"), &error, timeouts);
  ASSERT_TRUE(victim) << error;
  RecordStore store(*victim);
  for (const int32_t board : {500, 700}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(store.Save(StationRun("b" + std::to_string(board) + "x", "line1-b", board)))
        << board << ": " << store.Error();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000)) << board;
  }
  EXPECT_EQ(Scalar(*owner, "SELECT string_agg(id, ',' ORDER BY id) FROM runs"), "b1,b500x,b700x");
}

// A server a station program of an earlier version set up, with that
// version's grants and PUBLIC's default rights: the attack works there;
// migrate --server brings the server to the safe form, and it no longer does.
class EarlierServerTest : public StationLoginAttackTest {
 protected:
  void SetUp() override { SetUpAt(7); }
};

TEST_F(EarlierServerTest, MigrationBringsItToTheSafeForm) {
  Attack(kOwnAccountsTable);
  RecordStore store(*attacker);
  ASSERT_TRUE(store.Save(StationRun("x1", "line1-b", 501)))
      << "the earlier function's flaw: " << store.Error();
  ASSERT_TRUE(owner->Exec("DELETE FROM runs WHERE id = 'x1'", {}));
  ASSERT_EQ(LineState(*owner), before);
  attacker.reset();

  std::string error;
  ASSERT_TRUE(MigrateRecords(*owner, &error)) << error;
  ASSERT_TRUE(
      owner->Exec("GRANT SELECT ON station_accounts, shared_logins TO records_station", {}));
  ServerSetup setup;
  ASSERT_TRUE(ReadServerSetup(*owner, &setup, &error)) << error;
  EXPECT_TRUE(setup.Unsafe.empty()) << setup.Unsafe.front();
  attacker = Connect(database.ConnectionString("station_line1_a"));
  ASSERT_TRUE(attacker);
  EXPECT_FALSE(attacker->Exec("CREATE TEMP TABLE t (a INTEGER)", {})) << "TEMP revoked";
  GrantTemp();
  Attack(kOwnAccountsTable);
  RecordStore again(*attacker);
  EXPECT_FALSE(again.Save(StationRun("x1", "line1-b", 501)));
  EXPECT_TRUE(again.Save(StationRun("a1", "line1-a", 100))) << again.Error();
  EXPECT_EQ(Scalar(*owner, "SELECT string_agg(id || ':' || station, ',' ORDER BY id) FROM runs"),
            "a1:line1-a,b1:line1-b");
}

}  // namespace
