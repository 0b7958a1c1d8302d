// The line's record server, a real PostgreSQL cluster started by the tests:
// records arrive once, survive a server that is away, a station killed
// right after the Passed notice, and eight stations recording at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "pg_cluster.h"
#include "record_samples.h"
#include "recorded_station.h"
#include "records/forwarder.h"
#include "records/pg_db.h"
#include "records/record_schema.h"
#include "records/record_store.h"
#include "records/sqlite_db.h"

namespace {

std::unique_ptr<PgDb> ConnectServer(const PgCluster& cluster) {
  std::string error;
  auto db = PgDb::Connect(cluster.ConnectionString(), &error);
  EXPECT_TRUE(db) << error;
  if (db && !MigrateRecords(*db, &error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  return db;
}

std::unique_ptr<SqliteDb> OpenLocal(const std::string& path) {
  std::string error;
  auto db = SqliteDb::Open(path, SqliteDb::Mode::Create, &error);
  EXPECT_TRUE(db && MigrateRecords(*db, &error)) << error;
  return db;
}

std::string Scalar(SqlDb& db, const std::string& sql) {
  std::vector<SqlRow> rows;
  EXPECT_TRUE(db.Query(sql, {}, &rows)) << db.Error();
  return rows.empty() || !rows[0][0] ? "" : *rows[0][0];
}

// Waits (sleeping, not spinning) until the forwarder has sent n records; a
// generous limit only keeps a broken forwarder from hanging the suite.
bool WaitForwarded(const RecordForwarder& f, int n) {
  for (int i = 0; i < 1200 && f.Forwarded() < n; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return f.Forwarded() >= n;
}

// Each test has a database of its own and a folder for the stations' files.
class RecordsServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(cluster.Problem().empty()) << cluster.Problem(); }
  PgCluster cluster;
  TempDir dir;
};

TEST_F(RecordsServerTest, RecordsArriveOnceHoweverOftenTheyAreSent) {
  auto local = OpenLocal(dir.File("a.sqlite3"));
  auto server = ConnectServer(cluster);
  ASSERT_TRUE(local && server);
  RecordStore localStore(*local), serverStore(*server);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(localStore.Save(SampleRun("r" + std::to_string(i),
                                          "2026-12-14T08:0" + std::to_string(i) + ":00.000Z",
                                          verdict::kPassed, 100 + i)));
  }
  std::string error;
  EXPECT_EQ(ForwardPending(localStore, serverStore, 100, &error), 3) << error;
  EXPECT_EQ(ForwardPending(localStore, serverStore, 100, &error), 0);
  // A copy of the file that never heard back from the server sends all
  // three again: the server keeps one of each.
  ASSERT_TRUE(local->Exec("UPDATE runs SET forwarded_revision = 0", {}));
  EXPECT_EQ(ForwardPending(localStore, serverStore, 100, &error), 3) << error;
  EXPECT_EQ(Scalar(*server, "SELECT COUNT(*) FROM runs"), "3");
  EXPECT_EQ(Scalar(*server, "SELECT COUNT(*) FROM run_stages"), "6");
  // A board failed after it passed: the new revision replaces the old one.
  RunRecord failed = *localStore.Load("r1");
  failed.Revision = 2;
  failed.Verdict = verdict::kFailed;
  failed.FailureReason = "Board failure detected by operator\r\n";
  ASSERT_TRUE(localStore.Save(failed));
  EXPECT_EQ(ForwardPending(localStore, serverStore, 100, &error), 1) << error;
  auto onServer = serverStore.Load("r1");
  ASSERT_TRUE(onServer) << serverStore.Error();
  EXPECT_EQ(onServer->Verdict, verdict::kFailed);
  EXPECT_EQ(onServer->FailureReason, "Board failure detected by operator\r\n");
  EXPECT_EQ(onServer->Log, failed.Log);
  EXPECT_EQ(Scalar(*server, "SELECT COUNT(*) FROM runs"), "3");
}

TEST_F(RecordsServerTest, ServerStoppedDuringARunGetsTheRecordWhenItIsBack) {
  const std::string path = dir.File("records.sqlite3");
  RecordedStation x(path);
  ASSERT_TRUE(x.records) << x.error;
  RecordForwarder forwarder({path, cluster.ConnectionString(), 200, 50, 200},
                            [](const std::string&) {});
  x.records->Recorder().OnSaved = [&](const RunRecord&) { forwarder.Nudge(); };
  x.bench->Set("Values.SerialNumber", 77);

  ASSERT_GT(x.RunRetest(), 0);
  ASSERT_TRUE(WaitForwarded(forwarder, 1));
  NextButtonClick(*x.station);
  x.Tick();

  // The server goes away while the next board is tested.
  RetestButtonClick(*x.station);
  for (int i = 0; i < 5; ++i) x.Tick();
  ASSERT_TRUE(cluster.Stop());
  x.view.PassedShown = 0;
  ASSERT_GT(x.RunRetest(), 0) << "the station never waits for the server";
  EXPECT_EQ(x.view.PassedShown, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // retries fail meanwhile
  EXPECT_EQ(forwarder.Forwarded(), 1);

  ASSERT_TRUE(cluster.Start());
  ASSERT_TRUE(WaitForwarded(forwarder, 2));
  auto server = ConnectServer(cluster);
  ASSERT_TRUE(server);
  EXPECT_EQ(Scalar(*server, "SELECT COUNT(*) FROM runs"), "2");
  EXPECT_EQ(Scalar(*server, "SELECT COUNT(DISTINCT id) FROM runs WHERE serial_no = 77"), "2");
  auto local = OpenLocal(path);
  EXPECT_EQ(Scalar(*local, "SELECT COUNT(*) FROM runs WHERE revision > forwarded_revision"), "0");
}

TEST_F(RecordsServerTest, StationKilledRightAfterThePassedNoticeHasItsRecordAtTheNextStart) {
  const std::string path = dir.File("records.sqlite3");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The station: killed the moment the Passed notice would show.
    RecordedStation x(path);
    x.view.OnPassedShown = [] { raise(SIGKILL); };
    x.RunRetest();
    _exit(3);  // not reached when the board passed
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

  // The next start: the forwarder finds the record waiting.
  RecordForwarder forwarder({path, cluster.ConnectionString(), 200, 50, 200},
                            [](const std::string&) {});
  ASSERT_TRUE(WaitForwarded(forwarder, 1));
  auto server = ConnectServer(cluster);
  ASSERT_TRUE(server);
  EXPECT_EQ(Scalar(*server, "SELECT COUNT(*) FROM runs"), "1");
  EXPECT_EQ(Scalar(*server, "SELECT verdict FROM runs"), "passed");
  EXPECT_EQ(Scalar(*server, "SELECT serial_written FROM runs"), "124");
  EXPECT_EQ(Scalar(*server, "SELECT COUNT(*) FROM run_stages"), "9");
}

TEST_F(RecordsServerTest, EightStationsRecordingAtOnce) {
  const std::string path = dir.File("shared.sqlite3");
  constexpr int kProcesses = 8;
  constexpr int kRecordsEach = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Every process migrates the same file and the same fresh server at
      // once, then saves and forwards its records one by one.
      std::string error;
      auto local = SqliteDb::Open(path, SqliteDb::Mode::Create, &error);
      if (!local || !MigrateRecords(*local, &error)) _exit(10);
      auto server = PgDb::Connect(cluster.ConnectionString(), &error);
      if (!server || !MigrateRecords(*server, &error)) _exit(11);
      RecordStore localStore(*local), serverStore(*server);
      for (int i = 0; i < kRecordsEach; ++i) {
        RunRecord r = SampleRun(NewRecordId(), "2026-12-14T08:00:00.000Z", verdict::kPassed,
                                p * 1000 + i + 1);
        if (!localStore.Save(r)) _exit(12);
        if (ForwardPending(localStore, serverStore, 10, &error) < 0) _exit(13);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  auto server = ConnectServer(cluster);
  auto local = OpenLocal(path);
  ASSERT_TRUE(server && local);
  const std::string total = std::to_string(kProcesses * kRecordsEach);
  EXPECT_EQ(Scalar(*local, "SELECT COUNT(*) FROM runs"), total);
  EXPECT_EQ(Scalar(*server, "SELECT COUNT(*) FROM runs"), total);
  EXPECT_EQ(Scalar(*server, "SELECT COUNT(DISTINCT serial_no) FROM runs"), total);
  EXPECT_EQ(Scalar(*server, "SELECT COUNT(*) FROM run_logs"), total);
  EXPECT_EQ(Scalar(*local, "SELECT COUNT(*) FROM runs WHERE revision > forwarded_revision"), "0");
}

TEST(RecordServerConnectionTest, PasswordNeverShown) {
  const std::string secret = "host=/tmp/none dbname=line user=station password=s3cret port=5433";
  const std::string shown = RedactedConnectionString(secret);
  EXPECT_EQ(shown.find("s3cret"), std::string::npos);
  EXPECT_NE(shown.find("dbname=line"), std::string::npos) << shown;
  std::string error;
  EXPECT_FALSE(PgDb::Connect(secret, &error));
  EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
}

}  // namespace
