// The station on a real RabbitMQ node (run_broker_tests.sh starts it) with
// an independent consumer (cfx_consumer.py, python3-qpid-proton) that
// checks every message against docs/cfx-schema.json: every run's messages
// arrive once and in order, also across a broker that goes away, a station
// killed after a verdict, a wrong password and a refused certificate; a
// message larger than the broker takes is set aside and the rest go on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "app/factory_bus_startup.h"
#include "bus/cfx_messages.h"
#include "bus/outbox.h"
#include "records/recorded_station.h"
#include "records/recorder/run_context.h"
#include "records/sqlite_db.h"
#include "station/stage_entry.h"

using nlohmann::json;

namespace {
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

int64_t RealNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct Login {
  std::string user = "station", password = "station-secret";
};

std::string Settings(bool tls, const std::string& caFile, int heartbeat = 1) {
  const std::string port = Env(tls ? "BUS_TEST_TLS_PORT" : "BUS_TEST_PORT");
  // The broker's certificate names localhost: the peer's name is checked
  // against its DNS names.
  std::string text = std::string("Address = ") +
                     (tls ? "amqps://localhost:" : "amqp://127.0.0.1:") + port +
                     "\nTarget = /exchange/cfx/station\nHandle = line7.station3\n"
                     "HeartbeatSeconds = " +
                     std::to_string(heartbeat) + "\nCredentials = login.txt\n";
  if (!caFile.empty()) text += "CaFile = " + caFile + "\n";
  return text;
}

// A station of the in-process bench, its records in path, on the bus as
// the settings say.
struct BusStation {
  BusStation(const std::string& path, const std::string& settings, const Login& login = {}) {
    x.nowMs = RealNow();
    x.dir.Write("FactoryBus.ini", settings);
    const std::string credentials =
        x.dir.Write("login.txt", "user = " + login.user + "\npassword = " + login.password + "\n");
    chmod(credentials.c_str(), 0600);
    std::string error;
    bus = FactoryBus::FromSettings(x.dir.Path(), RealNow, &error);
    EXPECT_TRUE(bus) << error;
    if (!bus) return;
    x.records = StationRecords::Open(
        *x.station, path, [this] { return x.nowMs; }, &x.error, bus->AlsoInSave());
    EXPECT_TRUE(x.records) << x.error;
    // Who and with what, as the program tells its records.
    if (x.records) {
      const std::string config = x.dir.Write("Dornick.csv", "the variants as the line has them\n");
      x.records->Recorder().SetContext(StationRunContext(config, board_backend::kSimulated));
    }
    if (x.records) bus->Start(path, x.records->Recorder(), x.records->Store().Db());
  }
  ~BusStation() {
    if (x.records) x.records->Close();
    bus.reset();
  }

  // One board through the retest table; true when it ended as asked.
  bool Board(int serial, bool fails) {
    x.bench->Set("Values.SerialNumber", serial);
    x.bench->Set("Values.DispenserCount", fails ? 0 : 1);
    x.view.PassedShown = 0;
    x.view.FailureReports.clear();
    const bool passed = x.RunRetest() > 0 && x.view.PassedShown == 1;
    NextButtonClick(*x.station);
    x.Tick();
    x.nowMs = std::max(x.nowMs, RealNow());
    return passed != fails;
  }

  // The window's status line once it says something (empty after 10 s).
  std::string WaitStatus() {
    std::string status;
    for (int i = 0; i < 200 && status.empty(); ++i) {
      status = bus->StatusText();
      if (status.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return status;
  }

  // Polls until nothing waits (or the limit); the status text meanwhile.
  bool Drained(int seconds = 60) {
    for (int i = 0; i < seconds * 20; ++i) {
      int64_t waiting = -1, setAside = 0;
      auto db = SqliteDb::Open(x.records->Path(), SqliteDb::Mode::ReadOnly, &x.error);
      if (db && Outbox(*db, 1 << 30).Count(&waiting, &setAside) && waiting == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "still waiting: " << bus->StatusText();
    return false;
  }

  RecordedStation x;
  std::unique_ptr<FactoryBus> bus;
};

// Everything the queue holds now, as the consumer received it.
std::vector<json> Consume(double idleSeconds = 1.5) {
  const std::string out = Env("BUS_TEST_NODE") + "/consumed.jsonl";
  std::remove(out.c_str());
  const std::string command =
      "/usr/bin/python3 " + Env("BUS_TEST_SCRIPTS") +
      "/cfx_consumer.py amqp://reader:reader-secret@127.0.0.1:" + Env("BUS_TEST_PORT") +
      " /amq/queue/cfx.station " + STATION_SOURCE_DIR "/docs/cfx-schema.json " + out + " " +
      std::to_string(idleSeconds) + " >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<json> lines;
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

bool Node(const std::string& command) {
  const std::string line = "python3 " + Env("BUS_TEST_SCRIPTS") + "/rabbitmq_node.py " + command +
                           " " + Env("BUS_TEST_NODE") + " >/dev/null 2>&1";
  return std::system(line.c_str()) == 0;
}

// Every message valid and as CFX endpoints send them; the runs' messages
// each once, WorkStarted before UnitsTested before WorkCompleted, with the
// record's values.
void CheckRuns(const std::vector<json>& got, const std::vector<RunRecord>& runs) {
  std::map<std::string, int> seen;
  std::map<std::string, std::vector<std::string>> byRun;  // transaction: names in order
  std::map<std::string, json> tested;
  for (const json& m : got) {
    EXPECT_EQ(m["schema_errors"].size(), 0u) << m.dump();
    const json& e = m["envelope"];
    const std::string name = e.value("MessageName", "");
    EXPECT_EQ(m["id"], e["UniqueID"]);
    EXPECT_EQ(m["subject"], "line7.station3." + name);
    EXPECT_EQ(m["content_type"], "application/json; charset=\"utf-8\"");
    EXPECT_TRUE(m["durable"].get<bool>());
    EXPECT_TRUE(m["binary"].get<bool>()) << "one data section";
    EXPECT_EQ(m["properties"]["cfx-message"], name);
    EXPECT_EQ(m["properties"]["cfx-handle"], "line7.station3");
    EXPECT_EQ(++seen[e["UniqueID"].get<std::string>()], 1) << "twice: " << e.dump();
    const json& body = e["MessageBody"];
    if (body.contains("TransactionID")) {
      byRun[body["TransactionID"]].push_back(name);
      if (name == "CFX.Production.TestAndInspection.UnitsTested")
        tested[body["TransactionID"]] = body;
    }
  }
  for (const RunRecord& r : runs) {
    const std::vector<std::string> expected = {"CFX.Production.WorkStarted",
                                               "CFX.Production.TestAndInspection.UnitsTested",
                                               "CFX.Production.WorkCompleted"};
    EXPECT_EQ(byRun[r.Id], expected) << r.Id;
    const json& t = tested[r.Id];
    if (t.is_null()) continue;
    EXPECT_EQ(r.ConfigDigest.size(), 64u);
    EXPECT_EQ(t["RecipeRevision"], r.ConfigDigest);
    EXPECT_EQ(t["Tester"]["LoginName"], r.OperatorAccount);
    EXPECT_EQ(t["RecipeName"], r.PartNumber);
    const json& unit = t["TestedUnits"][0];
    EXPECT_EQ(unit["UnitIdentifier"], std::to_string(r.SerialNo().value_or(0)));
    EXPECT_EQ(unit["OverallResult"], r.Verdict == verdict::kPassed ? "Passed" : "Failed");
    EXPECT_EQ(unit["Tests"].size(), r.Stages.size());
  }
}

std::vector<RunRecord> Records(const std::string& path) {
  std::vector<RunRecord> runs;
  std::string error;
  auto db = SqliteDb::Open(path, SqliteDb::Mode::ReadOnly, &error);
  RecordStore store(*db);
  std::vector<SqlRow> rows;
  db->Query("SELECT id FROM runs ORDER BY started_at", {}, &rows);
  for (const auto& row : rows)
    if (auto r = store.Load(*row[0])) runs.push_back(*r);
  return runs;
}

class BrokerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Env("BUS_TEST_PORT").empty()) << "run through run_broker_tests.sh";
    Consume(0.5);  // what an earlier case left
  }
  TempDir dir;
  const std::string path = dir.File("records.sqlite3");
};

TEST_F(BrokerTest, StartHeartbeatsAndFiftyRunsArriveOnceInOrder) {
  std::vector<bool> fails;
  {
    BusStation s(path, Settings(false, ""));
    ASSERT_TRUE(s.bus);
    for (int i = 0; i < 50; ++i) {
      fails.push_back(i % 3 == 1);
      ASSERT_TRUE(s.Board(300 + i, fails.back())) << "board " << i;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // a heartbeat's period
    ASSERT_TRUE(s.Drained());
  }
  const auto got = Consume();
  const auto runs = Records(path);
  ASSERT_EQ(runs.size(), 50u);
  CheckRuns(got, runs);
  int connected = 0, heartbeats = 0;
  for (const json& m : got) {
    connected += m["envelope"]["MessageName"] == "CFX.EndpointConnected";
    heartbeats += m["envelope"]["MessageName"] == "CFX.Heartbeat";
  }
  EXPECT_EQ(connected, 1);
  EXPECT_GE(heartbeats, 1);
}

TEST_F(BrokerTest, BrokerStoppedMidRunsLosesNothing) {
  {
    BusStation s(path, Settings(false, "", 300));
    ASSERT_TRUE(s.bus);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(s.Board(400 + i, i == 2));
    ASSERT_TRUE(s.Drained());
    ASSERT_TRUE(Node("halt"));
    for (int i = 4; i < 8; ++i) ASSERT_TRUE(s.Board(400 + i, i == 5)) << "never waits";
    const std::string status = s.WaitStatus();
    EXPECT_NE(status.find("messages waiting for the factory bus \xE2\x80\x94 "), std::string::npos)
        << status;
    ASSERT_TRUE(Node("resume"));
    ASSERT_TRUE(s.Drained());
    EXPECT_EQ(s.bus->StatusText(), "");
  }
  CheckRuns(Consume(), Records(path));
}

TEST_F(BrokerTest, StationKilledAfterAVerdictSendsItsRunAfterRestart) {
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < 3; ++round) {
    int verdict[2];
    ASSERT_EQ(pipe(verdict), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(verdict[0]);
      BusStation s(path, Settings(false, "", 300));
      s.x.view.OnPassedShown = [&] {
        const char c = 'v';
        if (write(verdict[1], &c, 1) != 1) _exit(3);
      };
      s.Board(500 + round, false);
      for (;;) pause();
    }
    close(verdict[1]);
    char c = 0;
    ASSERT_EQ(read(verdict[0], &c, 1), 1);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(70, 230)(random)));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(verdict[0]);
  }
  {
    BusStation restarted(path, Settings(false, "", 300));
    ASSERT_TRUE(restarted.Drained());
  }
  CheckRuns(Consume(), Records(path));
}

TEST_F(BrokerTest, WrongPasswordIsToldAndNothingIsLost) {
  {
    BusStation s(path, Settings(false, ""), Login{"station", "not-the-password"});
    ASSERT_TRUE(s.bus);
    ASSERT_TRUE(s.Board(600, false));
    const std::string status = s.WaitStatus();
    EXPECT_NE(status.find("waiting for the factory bus"), std::string::npos);
    EXPECT_NE(status.find("uthentication"), std::string::npos) << status;
    EXPECT_EQ(status.find("not-the-password"), std::string::npos) << "never printed";
  }
  {
    BusStation s(path, Settings(false, ""));
    ASSERT_TRUE(s.Drained());
  }
  CheckRuns(Consume(), Records(path));
}

TEST_F(BrokerTest, TlsChecksTheBrokerAgainstTheLinesCa) {
  const std::string certs = Env("BUS_TEST_CERTS");
  {
    BusStation s(path, Settings(true, certs + "/other-ca.pem"));
    ASSERT_TRUE(s.bus);
    ASSERT_TRUE(s.Board(700, false));
    const std::string status = s.WaitStatus();
    EXPECT_NE(status.find("waiting for the factory bus"), std::string::npos) << status;
  }
  EXPECT_TRUE(Consume(0.5).empty()) << "nothing to a broker the CA does not vouch for";
  {
    BusStation s(path, Settings(true, certs + "/ca.pem"));
    ASSERT_TRUE(s.Drained());
  }
  CheckRuns(Consume(), Records(path));
}

// A message over the broker's 1 MiB limit waits in the outbox (as a
// station left it), then a run follows.
void LeaveOversizedMessage(const std::string& path) {
  BusStation s(path, Settings(false, "", 300));
  ASSERT_TRUE(s.bus);
  s.bus->Close();
  BusMessage big = HeartbeatMessage("line7.station3", 60, RealNow());
  big.Kind = BusKind::Unit;
  big.Json.insert(big.Json.size() - 1, ",\"Padding\":\"" + std::string(2 << 20, 'x') + "\"");
  ASSERT_TRUE(Outbox(s.x.records->Store().Db(), 10000).Add({big}, RealNow()));
}

std::string SetAsideReasons(const std::string& path) {
  std::string error, reasons;
  auto db = SqliteDb::Open(path, SqliteDb::Mode::ReadOnly, &error);
  db->Exec("SELECT set_aside_reason FROM bus_outbox", {},
           [&reasons](const SqlRow& row) { reasons += row[0].value_or("(waiting)") + "\n"; });
  return reasons;
}

// The line gives the broker's limit: the message is set aside unsent.
TEST_F(BrokerTest, MessageOverTheLinesLimitIsSetAsideUnsent) {
  LeaveOversizedMessage(path);
  {
    BusStation s(path, Settings(false, "", 300) + "MaxMessageBytes = 1048576\n");
    ASSERT_TRUE(s.Board(800, false));
    ASSERT_TRUE(s.Drained());
  }
  EXPECT_NE(SetAsideReasons(path).find("more than the broker takes (1048576)"), std::string::npos)
      << SetAsideReasons(path);
  CheckRuns(Consume(), Records(path));
}

// The line does not: the broker ends the connection over it (RabbitMQ's
// AMQP 1.0 plugin: precondition-failed, message size over its limit)
// three times, then it is set aside with the broker's words and the rest
// go on. What was in flight behind it the first time may arrive twice (at
// least once, as AMQP promises): a consumer keys on UniqueID.
TEST_F(BrokerTest, MessageTheBrokerRefusesIsSetAsideWithItsReason) {
  LeaveOversizedMessage(path);
  {
    BusStation s(path, Settings(false, "", 300));
    ASSERT_TRUE(s.Board(801, true));
    ASSERT_TRUE(s.Drained());
  }
  const std::string reasons = SetAsideReasons(path);
  EXPECT_NE(reasons.find("the broker ended the connection over it 3 times: "), std::string::npos)
      << reasons;
  EXPECT_NE(reasons.find("larger than configured max size"), std::string::npos) << reasons;
  std::vector<json> once;
  std::map<std::string, int> seen;
  for (const json& m : Consume())
    if (++seen[m["envelope"]["UniqueID"].get<std::string>()] == 1) once.push_back(m);
  CheckRuns(once, Records(path));
}
}  // namespace
