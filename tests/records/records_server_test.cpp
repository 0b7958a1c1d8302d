// The line's record server, a real PostgreSQL server (each test a database
// of its own on the program's server, or a server of its own to stop):
// records arrive once, survive a server that is away, a station killed
// right after the Passed notice, and eight stations recording at once.
#include <gtest/gtest.h>
#ifdef _WIN32
#include "killed_station_windows.h"
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif
#include <future>
#include <mutex>
#include <thread>

#include "pg_cluster.h"
#include "record_samples.h"
#include "recorded_station.h"
#include "records/forwarder.h"
#include "records/pg_db.h"
#include "records/record_schema.h"
#include "records/record_store.h"
#include "records/sqlite_db.h"
#include "sql_checks.h"

namespace {

// Server: a PgDatabase, or a PgCluster for a test that stops its server.
template <class Server>
std::unique_ptr<PgDb> ConnectServer(const Server& server) {
  std::string error;
  auto db = Connect(server.ConnectionString());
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
  void SetUp() override {
    ASSERT_TRUE(database.Problem().empty()) << database.Problem();
    // The administrator's station-records migrate --server.
    ASSERT_TRUE(ConnectServer(database));
  }
  PgDatabase database;
  TempDir dir;
};

TEST_F(RecordsServerTest, RecordsArriveOnceHoweverOftenTheyAreSent) {
  auto local = OpenLocal(dir.File("a.sqlite3"));
  auto server = ConnectServer(database);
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

// It stops and restarts its server: a server of its own, not the shared one.
TEST(RecordsServerRestartTest, ServerStoppedDuringARunGetsTheRecordWhenItIsBack) {
  PgCluster cluster;
  ASSERT_TRUE(cluster.Problem().empty()) << cluster.Problem();
  ASSERT_TRUE(ConnectServer(cluster));
  TempDir dir;
  const std::string path = dir.File("records.sqlite3");
  RecordedStation x(path);
  ASSERT_TRUE(x.records) << x.error;
  RecordForwarder forwarder({path, cluster.ConnectionString(), 200, 50, 200, "3.0"},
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
#ifdef _WIN32
  ASSERT_TRUE(RunStationKilledAtPassed(path));
#else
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
#endif

  // The next start: the forwarder finds the record waiting.
  RecordForwarder forwarder({path, database.ConnectionString(), 200, 50, 200, "3.0"},
                            [](const std::string&) {});
  ASSERT_TRUE(WaitForwarded(forwarder, 1));
  auto server = ConnectServer(database);
  ASSERT_TRUE(server);
  EXPECT_EQ(Scalar(*server, "SELECT COUNT(*) FROM runs"), "1");
  EXPECT_EQ(Scalar(*server, "SELECT verdict FROM runs"), "passed");
  EXPECT_EQ(Scalar(*server, "SELECT serial_written FROM runs"), "124");
  EXPECT_EQ(Scalar(*server, "SELECT COUNT(*) FROM run_stages"), "9");
}

#ifndef _WIN32  // processes made with fork()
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
      if (!local || !MigrateRecords(*local, &error)) {
        std::fprintf(stderr, "station %d, its file: %s\n", p, error.c_str());
        _exit(10);
      }
      auto server = PgDb::Connect(database.ConnectionString(), &error);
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
  auto server = ConnectServer(database);
  auto local = OpenLocal(path);
  ASSERT_TRUE(server && local);
  const std::string total = std::to_string(kProcesses * kRecordsEach);
  EXPECT_EQ(Scalar(*local, "SELECT COUNT(*) FROM runs"), total);
  EXPECT_EQ(Scalar(*server, "SELECT COUNT(*) FROM runs"), total);
  EXPECT_EQ(Scalar(*server, "SELECT COUNT(DISTINCT serial_no) FROM runs"), total);
  EXPECT_EQ(Scalar(*server, "SELECT COUNT(*) FROM run_logs"), total);
  EXPECT_EQ(Scalar(*local, "SELECT COUNT(*) FROM runs WHERE revision > forwarded_revision"), "0");
}
#endif

#ifndef _WIN32  // not yet run under Wine: the Linux cluster's roles, POSIX sockets
// A record the server refuses is kept on the station and set aside, once;
// the records after it go over; text the station read in another encoding
// and values too long for the server's indexes are made storable first.
TEST_F(RecordsServerTest, RefusedRecordIsSetAsideAndNeverHoldsUpTheOthers) {
  auto local = OpenLocal(dir.File("a.sqlite3"));
  auto server = ConnectServer(database);
  ASSERT_TRUE(local && server);
  // The server's own rule, standing for anything it may refuse a record for.
  ASSERT_TRUE(server->Exec(
      "ALTER TABLE runs ADD CONSTRAINT no_refused CHECK (chip_serial <> 'REFUSED')", {}));
  RecordStore localStore(*local), serverStore(*server);
  RunRecord refused = SampleRun("r0", "2026-12-14T08:00:00.000Z", verdict::kPassed, 100);
  refused.ChipSerial = "REFUSED";
  ASSERT_TRUE(localStore.Save(refused));
  // Saved raw, as a record of an older station would be in its file.
  ASSERT_TRUE(localStore.Save(SampleRun("r1", "2026-12-14T08:01:00.000Z", verdict::kPassed, 101)));
  ASSERT_TRUE(local->Exec("UPDATE runs SET part_number = $1 WHERE id = 'r1'",
                          {std::string("DN-2010-Gr\xf6\xdf"
                                       "e")}));
  ASSERT_TRUE(localStore.Save(SampleRun("r2", "2026-12-14T08:02:00.000Z", verdict::kFailed, 102,
                                        std::string(3000, 'P'), std::string(3000, 'R'))));
  ASSERT_TRUE(
      local->Exec("UPDATE runs SET part_number = $1 WHERE id = 'r2'", {std::string(3000, 'P')}));

  std::vector<std::pair<std::string, std::string>> setAside;
  ForwardContext context;
  context.ProgramVersion = "3.0";
  context.OnSetAside = [&](const std::string& id, const std::string& reason) {
    setAside.emplace_back(id, reason);
  };
  std::string error;
  EXPECT_EQ(ForwardPending(localStore, serverStore, 100, &error, context), 3) << error;
  ASSERT_EQ(setAside.size(), 1u);
  EXPECT_EQ(setAside[0].first, "r0");
  EXPECT_NE(setAside[0].second.find("no_refused"), std::string::npos) << setAside[0].second;
  EXPECT_EQ(Scalar(*server, "SELECT string_agg(id, ',' ORDER BY id) FROM runs"), "r1,r2");
  EXPECT_EQ(Scalar(*server, "SELECT part_number FROM runs WHERE id = 'r1'"),
            "DN-2010-Gr\xEF\xBF\xBD\xEF\xBF\xBD"
            "e");
  EXPECT_LE(Scalar(*server, "SELECT octet_length(part_number) FROM runs WHERE id = 'r2'").size(),
            3u);
  // Reported once: the next passes leave it alone.
  EXPECT_EQ(ForwardPending(localStore, serverStore, 100, &error, context), 0) << error;
  EXPECT_EQ(setAside.size(), 1u);
  EXPECT_EQ(Scalar(*local, "SELECT COUNT(*) FROM runs WHERE id = 'r0'"), "1") << "kept here";
  // Once the server takes it, a retry sends it.
  ASSERT_TRUE(server->Exec("ALTER TABLE runs DROP CONSTRAINT no_refused", {}));
  int64_t retried = 0;
  ASSERT_TRUE(localStore.RetrySetAside(&retried));
  EXPECT_EQ(retried, 1);
  EXPECT_EQ(ForwardPending(localStore, serverStore, 100, &error, context), 1) << error;
  EXPECT_EQ(Scalar(*server, "SELECT COUNT(*) FROM runs"), "3");
}

// A station stopped (SIGSTOP) in the middle of its save keeps its
// transaction open; here a connection that began a save of board 100 and
// went quiet stands for it.
TEST_F(RecordsServerTest, StationFrozenInItsSaveStallsNoOtherStation) {
  auto frozenDb = ConnectServer(database);
  ASSERT_TRUE(frozenDb);
  std::string error;
  PgTimeouts quick;
  quick.LockMs = 200;
  auto server = PgDb::Connect(database.ConnectionString(), &error, quick);
  ASSERT_TRUE(server) << error;
  auto local = OpenLocal(dir.File("b.sqlite3"));
  RecordStore localStore(*local), serverStore(*server);
  ASSERT_TRUE(
      localStore.Save(SampleRun("other", "2026-12-14T08:00:00.000Z", verdict::kPassed, 200)));
  ASSERT_TRUE(
      localStore.Save(SampleRun("same", "2026-12-14T08:01:00.000Z", verdict::kPassed, 100)));
  auto frozen = std::make_unique<SqlTransaction>(*frozenDb, std::optional<int32_t>(100));
  ASSERT_TRUE(frozen->Open()) << frozenDb->Error();
  ASSERT_TRUE(LockBoard(*frozenDb, 100));

  // Bounded only so that a stalled forwarder fails the test instead of
  // hanging it: the frozen save is let go after the limit either way.
  auto pass = std::async(std::launch::async, [&] {
    std::string passError;
    const int sent = ForwardPending(localStore, serverStore, 100, &passError);
    return std::make_pair(sent, passError);
  });
  const bool ended = pass.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  frozen.reset();
  const auto [sent, passError] = pass.get();
  ASSERT_TRUE(ended) << "forwarding waited on the frozen station";
  // Another board's record went; the same board's waited lock_timeout at
  // most and stays on the station for the next pass.
  EXPECT_EQ(sent, -1);
  EXPECT_NE(passError.find("lock timeout"), std::string::npos) << passError;
  EXPECT_EQ(Scalar(*frozenDb, "SELECT string_agg(id, ',') FROM runs"), "other");
  EXPECT_EQ(ForwardPending(localStore, serverStore, 100, &error), 1) << error;
}

TEST_F(RecordsServerTest, IdleFrozenStationLosesItsTransaction) {
  std::string error;
  PgTimeouts quick;
  quick.IdleInTransactionMs = 200;
  auto frozenDb = PgDb::Connect(database.ConnectionString(), &error, quick);
  ASSERT_TRUE(frozenDb) << error;
  const std::string frozenPid = Scalar(*frozenDb, "SELECT pg_backend_pid()");
  SqlTransaction frozen(*frozenDb, std::optional<int32_t>(100));
  ASSERT_TRUE(frozen.Open());
  ASSERT_TRUE(LockBoard(*frozenDb, 100));
  // Watched from another connection, since any word from the frozen one
  // would end its idleness; a loaded machine may take its time.
  auto server = ConnectServer(database);
  ASSERT_TRUE(server);
  const std::string alive = "SELECT COUNT(*) FROM pg_stat_activity WHERE pid = " + frozenPid;
  for (int look = 0; look < 300 && Scalar(*server, alive) != "0"; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(frozenDb->Exec("SELECT 1", {})) << "the server ended the idle transaction";
  EXPECT_EQ(Scalar(*server, "SELECT COUNT(*) FROM pg_locks WHERE pid = " + frozenPid), "0");
}

// A server that takes the connection and never answers (a frozen host).
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        listen(fd_, 8) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~SilentServer() { close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(RecordsServerTest, ClosingTheStationDoesNotWaitForTheServer) {
  SilentServer silent;
  ASSERT_GT(silent.Port(), 0);
  const std::string path = dir.File("records.sqlite3");
  {
    auto local = OpenLocal(path);
    RecordStore store(*local);
    ASSERT_TRUE(store.Save(SampleRun("w", "2026-12-14T08:00:00.000Z", verdict::kPassed, 5)));
  }
  auto forwarder = std::make_unique<RecordForwarder>(
      RecordForwarder::Settings{path,
                                "host=127.0.0.1 port=" + std::to_string(silent.Port()) +
                                    " dbname=records user=station connect_timeout=60",
                                200, 50, 200, "3.0"},
      [](const std::string&) {});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // it is connecting by now
  auto closing = std::async(std::launch::async, [&] { forwarder.reset(); });
  // Far below the connect timeout: the close does not wait for it.
  EXPECT_EQ(closing.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  closing.get();
  // The record waits for the next start.
  auto local = OpenLocal(path);
  EXPECT_EQ(Scalar(*local, "SELECT COUNT(*) FROM runs WHERE revision > forwarded_revision"), "1");
}

// Closing while a statement waits on the server (here for a lock another
// station holds): the statement is cancelled.
TEST_F(RecordsServerTest, ClosingCancelsTheStatementUnderWay) {
  auto holder = ConnectServer(database);
  ASSERT_TRUE(holder);
  const std::string path = dir.File("records.sqlite3");
  {
    auto local = OpenLocal(path);
    RecordStore store(*local);
    ASSERT_TRUE(store.Save(SampleRun("w", "2026-12-14T08:00:00.000Z", verdict::kPassed, 5)));
  }
  SqlTransaction held(*holder, std::optional<int32_t>(5));
  ASSERT_TRUE(held.Open());
  ASSERT_TRUE(LockBoard(*holder, 5));
  std::vector<std::string> logged;
  std::mutex logMutex;
  auto forwarder = std::make_unique<RecordForwarder>(
      RecordForwarder::Settings{path, database.ConnectionString(), 200, 50, 200, "3.0"},
      [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex);
        logged.push_back(line);
      });
  // Waits until the forwarder's save is the one waiting on the lock.
  for (int i = 0; i < 600; ++i) {
    if (Scalar(*holder, "SELECT COUNT(*) FROM pg_locks WHERE NOT granted") == "1") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(Scalar(*holder, "SELECT COUNT(*) FROM pg_locks WHERE NOT granted"), "1");
  auto closing = std::async(std::launch::async, [&] { forwarder.reset(); });
  EXPECT_EQ(closing.wait_for(std::chrono::seconds(8)), std::future_status::ready)
      << "closing waited out the lock";
  closing.get();
  std::lock_guard<std::mutex> lock(logMutex);
  EXPECT_TRUE(logged.empty()) << logged.front();
}

// libpq quotes a connection string it cannot read, password and all: a
// postgresql:// address whose password holds a bare "%" is one.
TEST(RecordServerConnectionTest, UnreadableStringIsReportedWithoutItsText) {
  const std::string strings[] = {
      "postgresql://station:pa%ss@127.0.0.1:1/records",
      "postgresql://station:pa%ss@/records?host=/tmp/none",
      "host=/tmp/none user=station password=pa%ss dbname=records port=1",
      "host=/tmp/none user=station password='pa%ss dbname=records",
  };
  for (const std::string& text : strings) {
    std::string error;
    EXPECT_FALSE(PgDb::Connect(text, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("pa%"), std::string::npos) << error;
    EXPECT_EQ(RedactedConnectionString(text).find("pa%"), std::string::npos);
  }
}

// The window's line names a login failure as one, not as a server away.
TEST_F(RecordsServerTest, LoginFailureIsToldAsSuch) {
  const std::string path = dir.File("records.sqlite3");
  {
    auto local = OpenLocal(path);
    RecordStore store(*local);
    ASSERT_TRUE(store.Save(SampleRun("w", "2026-12-14T08:00:00.000Z", verdict::kPassed, 5)));
  }
  std::vector<std::string> logged;
  std::mutex logMutex;
  RecordForwarder forwarder({path, database.ConnectionString("nobody_here"), 200, 50, 200, "3.0"},
                            [&](const std::string& line) {
                              std::lock_guard<std::mutex> lock(logMutex);
                              logged.push_back(line);
                            });
  for (int i = 0; i < 600 && forwarder.CurrentStatus().Problem.empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto status = forwarder.CurrentStatus();
  EXPECT_EQ(status.Problem, "login refused (unknown user)");
  EXPECT_EQ(status.Waiting, 1);
  std::lock_guard<std::mutex> lock(logMutex);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("login refused"), std::string::npos) << logged[0];
  EXPECT_EQ(logged[0].find("not reachable"), std::string::npos) << logged[0];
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

#endif

}  // namespace
