// Whole retest runs on the simulated bench with records kept: each record
// is in the file before the operator sees the verdict, holds what the run
// showed, and keeping records changes no tick of the run.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <sstream>
#include <thread>
#include <variant>
#include <vector>

#include "recorded_station.h"
#include "records/record_export.h"
#include "records/record_store.h"
#include "records/recorder/run_context.h"
#include "records/sqlite_db.h"
#include "station/run_events.h"

namespace {

// What another process reading the file finds at this moment.
std::vector<RunRecord> RecordsInFile(const std::string& path) {
  std::string error;
  auto db = SqliteDb::Open(path, SqliteDb::Mode::ReadOnly, &error);
  EXPECT_TRUE(db) << error;
  std::vector<RunRecord> records;
  if (!db) return records;
  std::vector<SqlRow> rows;
  EXPECT_TRUE(db->Query("SELECT id FROM runs ORDER BY started_at", {}, &rows));
  RecordStore store(*db);
  for (const auto& row : rows) records.push_back(*store.Load(*row[0]));
  return records;
}

TEST(RunRecorderTest, PassedRunIsInTheFileBeforeThePassedNotice) {
  TempDir files;
  const std::string path = files.File("records.sqlite3");
  RecordedStation x(path);
  ASSERT_TRUE(x.records) << x.error;
  std::vector<RunRecord> atNotice;
  x.view.OnPassedShown = [&] { atNotice = RecordsInFile(path); };
  ASSERT_GT(x.RunRetest(), 0);
  ASSERT_EQ(x.view.PassedShown, 1);
  ASSERT_EQ(atNotice.size(), 1u);
  const RunRecord& r = atNotice[0];
  EXPECT_EQ(r.Verdict, verdict::kPassed);
  EXPECT_EQ(r.Sequence, kRetestSequenceName);
  EXPECT_EQ(r.PartNumber, "DK-1");
  EXPECT_EQ(r.PartNumberEnd, "") << "the variant was not changed";
  EXPECT_EQ(r.HardwareType, "USB Power");
  EXPECT_EQ(r.ChipSerial, "DK0042");
  EXPECT_EQ(r.SerialFound, -1);
  EXPECT_EQ(r.SerialWritten, 124);
  EXPECT_EQ(r.SoftwareVersion, "3.1.0.12");
  EXPECT_EQ(r.ApplicationId, 1);
  EXPECT_EQ(r.SelfTest, 1);
  EXPECT_EQ(r.FramesSent, 20500);
  EXPECT_EQ(r.FramesEchoed, 20500);
  EXPECT_EQ(r.FramesInError, 0);
  EXPECT_EQ(r.StartedAt, FormatUtc(1'000'000));
  ASSERT_EQ(r.Stages.size(), 9u);
  EXPECT_EQ(r.Stages[0].Title, "Program the USB Interface");
  EXPECT_EQ(r.Stages[1].Title, "Start & test the board");
  // Finishing up is done on its first call: one tick after it was entered.
  EXPECT_EQ(r.Stages[8].Title, "Finishing up");
  EXPECT_EQ(r.Stages[8].DurationMs, 100);
  int64_t total = 0;
  for (const auto& st : r.Stages) total += st.DurationMs;
  EXPECT_EQ(FormatUtc(1'000'000 + total), r.EndedAt)
      << "the rows cover the run from the click to the verdict";
  EXPECT_NE(std::find(r.Log.begin(), r.Log.end(), "USB Checked to 20000"), r.Log.end());
  EXPECT_NE(r.Id, "");
}

TEST(RunRecorderTest, FailedRunIsInTheFileBeforeTheFailedWindow) {
  TempDir files;
  const std::string path = files.File("records.sqlite3");
  RecordedStation x(path);
  x.bench->Set("Values.SelfTest", 0x12);
  std::vector<RunRecord> atWindow;
  x.view.OnFailedShown = [&] { atWindow = RecordsInFile(path); };
  ASSERT_GT(x.RunRetest(), 0);
  ASSERT_EQ(atWindow.size(), 1u);
  EXPECT_EQ(atWindow[0].Verdict, verdict::kFailed);
  // The reason of a failed self test is the report's heading and code, told
  // by the engine, and it is what the CSV export's failure_reason holds.
  EXPECT_EQ(atWindow[0].FailureReason, "Kelpa board internal self test failure, Code 12 returned");
  EXPECT_EQ(atWindow[0].SelfTestCode, 0x12);
  std::string error;
  auto db = SqliteDb::Open(path, SqliteDb::Mode::ReadOnly, &error);
  ASSERT_TRUE(db) << error;
  std::ostringstream csv;
  ASSERT_TRUE(ExportRecords(*db, {}, ExportFormat::Csv, csv, &error)) << error;
  EXPECT_NE(csv.str().find(",failed,\"Kelpa board internal self test failure, Code 12 returned\","),
            std::string::npos)
      << csv.str();
  // The report as the Progress box shows it, before the reject tag line.
  EXPECT_EQ(atWindow[0].FailureReport +
                "Write the failure reason on a reject tag and attach to the board",
            x.view.FailureReports.back());
  EXPECT_EQ(atWindow[0].FailureLabel(), "Kelpa board internal self test failure, Code 12 returned");
  EXPECT_EQ(atWindow[0].SerialWritten, std::nullopt) << "a failed self test gets no number";
}

TEST(RunRecorderTest, ClosingTheStationMidRunRecordsTheRunAsAbandoned) {
  TempDir files;
  const std::string path = files.File("records.sqlite3");
  RecordedStation x(path);
  ASSERT_TRUE(x.records) << x.error;
  RetestButtonClick(*x.station);
  for (int tick = 0; tick < 5; ++tick) {
    x.LinkTick();
    x.Tick();
    x.nowMs += 100;
  }
  ASSERT_TRUE(RecordsInFile(path).empty()) << "no verdict yet";
  x.records.reset();  // the window closes
  const auto records = RecordsInFile(path);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Verdict, verdict::kAbandoned);
  EXPECT_EQ(records[0].EndedAt, FormatUtc(x.nowMs));
  EXPECT_FALSE(records[0].Stages.empty());
}

TEST(RunRecorderTest, RecordSaysWhoRanItWithWhatAndTheVariantChangedMidRun) {
  TempDir files;
  const std::string path = files.File("records.sqlite3");
  RecordedStation x(path);
  ASSERT_TRUE(x.records) << x.error;
  RunContext context;
  context.OperatorAccount = "dora";
  context.BoardBackend = board_backend::kSimulated;
  AddConfigFile(files.Write("Dornick.csv", "abc"), &context);
  EXPECT_EQ(context.ConfigFile, "Dornick.csv");
  EXPECT_EQ(context.ConfigDigest,
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  x.records->Recorder().SetContext(context);
  // The operator picks another variant while the board is under test.
  Station& s = *x.station;
  s.ProductConfigs[2] = s.ProductConfigs[1];
  s.ProductConfigs[2].PartNumber = "DK-2";
  s.ConfigCount = 3;
  RetestButtonClick(s);
  s.SelectedConfig = 2;
  for (int tick = 0; tick < 2000 && x.view.PassedShown == 0; ++tick) {
    for (int i = 0; i < 10; ++i) x.LinkTick();
    x.Tick();
    x.nowMs += 100;
  }
  ASSERT_EQ(x.view.PassedShown, 1);
  const auto records = RecordsInFile(path);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].PartNumber, "DK-1");
  EXPECT_EQ(records[0].PartNumberEnd, "DK-2");
  EXPECT_EQ(records[0].OperatorAccount, "dora");
  EXPECT_EQ(records[0].ConfigFile, "Dornick.csv");
  EXPECT_EQ(records[0].ConfigDigest, context.ConfigDigest);
  EXPECT_EQ(records[0].BoardBackend, "simulated");
}

TEST(RunRecorderTest, KeepingRecordsChangesNoTickOfTheRun) {
  // A numbered full unit: the board keeps its number.
  TempDir files;
  RecordedStation plain;
  RecordedStation recorded(files.File("records.sqlite3"));
  for (RecordedStation* x : {&plain, &recorded}) x->bench->Set("Values.SerialNumber", 77);
  const int plainTicks = plain.RunRetest();
  const int recordedTicks = recorded.RunRetest();
  EXPECT_EQ(plainTicks, 56);
  EXPECT_EQ(recordedTicks, plainTicks);
  EXPECT_EQ(recorded.view.PassedShown, 1);
  EXPECT_EQ(recorded.view.Comment, plain.view.Comment);
  EXPECT_EQ(recorded.station->Diag.Text(), plain.station->Diag.Text());
  const auto records = RecordsInFile(files.File("records.sqlite3"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].SerialFound, 77);
  EXPECT_EQ(records[0].SerialWritten, std::nullopt);
  EXPECT_EQ(records[0].SerialNo(), 77);
}

// Others who follow the runs (a printed label, the factory's message bus)
// listen beside the records, each on a registration of its own: neither
// the run's log nor the news of a saved record is taken from the other.
TEST(RunRecorderTest, OtherListenersLeaveTheRecordItsLogAndHearItSaved) {
  TempDir files;
  const std::string path = files.File("records.sqlite3");
  RecordedStation x(path);
  ASSERT_TRUE(x.records) << x.error;
  std::vector<std::string> logHeard;
  Subscription events = x.station->Events.Add([&](const RunEvent& e) {
    if (const auto* line = std::get_if<LogLine>(&e)) logHeard.push_back(line->Text);
  });
  Subscription log = x.station->Diag.LineAdded.Add([](const std::string&) {});
  std::vector<std::string> saved;
  x.records->Recorder().OnSaved = [&](const RunRecord& r) { saved.push_back("slot " + r.Id); };
  Subscription listener = x.records->Recorder().AddSavedListener(
      [&](const RunRecord& r) { saved.push_back("listener " + r.Id); });
  ASSERT_GT(x.RunRetest(), 0);
  const auto records = RecordsInFile(path);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_FALSE(logHeard.empty());
  EXPECT_EQ(records[0].Log, logHeard);
  EXPECT_EQ(saved,
            (std::vector<std::string>{"slot " + records[0].Id, "listener " + records[0].Id}));
}

TEST(RunRecorderTest, UnwritableFileIsReportedAndTheBoardStillPasses) {
  TempDir files;
  const std::string path = files.File("records.sqlite3");
  RecordedStation x(path);
  ASSERT_TRUE(x.records);
  // Another program holds the file's write lock for the whole run.
  std::string error;
  auto other = SqliteDb::Open(path, SqliteDb::Mode::Create, &error);
  ASSERT_TRUE(other && other->Exec("PRAGMA busy_timeout=0", {}));
  ASSERT_TRUE(x.records->Store().Db().Exec("PRAGMA busy_timeout=0", {}));
  ASSERT_TRUE(other->BeginExclusive());
  std::vector<std::string> errors;
  x.records->Recorder().OnError = [&](const std::string& e) { errors.push_back(e); };
  ASSERT_GT(x.RunRetest(), 0);
  EXPECT_EQ(x.view.PassedShown, 1);
  EXPECT_TRUE(x.view.FailureReports.empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("cannot"), std::string::npos) << errors[0];
  other->Rollback();
}

// Waits (sleeping) until the queue is empty; the limit only keeps a broken
// queue from hanging the suite.
bool WaitUntilSaved(const SaveQueue& queue) {
  for (int i = 0; i < 1200 && queue.Waiting() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return queue.Waiting() == 0;
}

TEST(RunRecorderTest, RecordTheLockedFileRefusedIsSavedOnceTheLockGoes) {
  TempDir files;
  const std::string path = files.File("records.sqlite3");
  RecordedStation x(path);
  ASSERT_TRUE(x.records) << x.error;
  std::string error;
  auto other = SqliteDb::Open(path, SqliteDb::Mode::Create, &error);
  ASSERT_TRUE(other && other->BeginExclusive());
  ASSERT_GT(x.RunRetest(), 0);
  EXPECT_EQ(x.view.PassedShown, 1);
  EXPECT_EQ(x.records->Waiting().Waiting(), 1u) << "kept, not dropped";
  other->Rollback();
  ASSERT_TRUE(WaitUntilSaved(x.records->Waiting()));
  const auto records = RecordsInFile(path);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Verdict, verdict::kPassed);
  EXPECT_EQ(records[0].SerialWritten, 124);
}

#ifndef _WIN32  // a file size limit and its signal are POSIX's
// A file size limit (ulimit -f) at the save: the write fails with EFBIG
// instead of SIGXFSZ killing the station, the board still passes, and the
// record is saved once the file may grow again (as when disk space returns).
TEST(RunRecorderTest, FileSizeLimitNeitherKillsTheStationNorLosesTheRecord) {
  TempDir files;
  const std::string path = files.File("records.sqlite3");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RecordedStation x(path);
    if (!x.records) _exit(10);
    const rlim_t unlimited = LimitFileSizeToTheLog(path);
    if (unlimited == 0) _exit(12);
    if (x.RunRetest() <= 0 || x.view.PassedShown != 1) _exit(13);
    if (x.records->Waiting().Waiting() != 1) _exit(14);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = unlimited;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(15);
    if (!WaitUntilSaved(x.records->Waiting())) _exit(16);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(RecordsInFile(path).size(), 1u);
}

#endif

}  // namespace
