// Records the station's file does not take before the station closes (a
// full disk, a file size limit, another program holding the file) are kept
// in a spool file, beside the file or else in the user's state folder, and
// taken into the file at the next start, each once. While they wait the
// window says why in an operator's words.
#include "records/record_spool.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "record_samples.h"
#include "recorded_station.h"
#include "records/record_fields.h"
#include "records/record_paths.h"
#include "records/record_store.h"
#include "records/recorder/records_status.h"
#include "records/recorder/save_queue.h"
#include "records/sqlite_db.h"

namespace {

// Everything a record holds, as text, for comparing two records.
std::vector<std::string> Contents(const RunRecord& r) {
  std::vector<std::string> all;
  for (const RecordField* field : RecordFields(field_use::kAll))
    all.push_back(std::string(field->Name) + "=" + FieldText(field->Get(r)).value_or("<none>"));
  for (const auto& stage : r.Stages)
    all.push_back("stage " + stage.Title + " " + std::to_string(stage.DurationMs));
  for (const auto& line : r.Log) all.push_back("log " + line);
  return all;
}

// The records of the file, oldest first, as another program reads them.
std::vector<RunRecord> RecordsInFile(const std::string& path) {
  std::string error;
  auto db = SqliteDb::Open(path, SqliteDb::Mode::ReadOnly, &error);
  std::vector<RunRecord> records;
  if (!db) return records;
  std::vector<SqlRow> rows;
  if (!db->Query("SELECT id FROM runs ORDER BY started_at", {}, &rows)) return records;
  RecordStore store(*db);
  for (const auto& row : rows) records.push_back(*store.Load(*row[0]));
  return records;
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// One action period of the station's time.
void Step(RecordedStation& x) {
  x.StepPeriods();
  x.nowMs += TickDriver::kActionPeriodMs;
}

// A board passed from the welcome row, then Next and back to that row.
bool PassBoard(RecordedStation& x) {
  const int before = x.view.PassedShown;
  RetestButtonClick(*x.station);
  for (int tick = 0; tick < 2000 && x.view.PassedShown == before; ++tick) Step(x);
  if (x.view.PassedShown != before + 1) return false;
  NextButtonClick(*x.station);
  for (int tick = 0; tick < 50 && x.station->CurrentStage != &RetestSequence[0]; ++tick) Step(x);
  return x.station->CurrentStage == &RetestSequence[0];
}

// The user's state folder for the test's own use (the spool's second
// place), the variable as it was afterwards.
struct StateFolder {
#ifdef _WIN32
  static constexpr const char* kVariable = "LOCALAPPDATA";
  static void Set(const char* value) { _putenv_s(kVariable, value ? value : ""); }
#else
  static constexpr const char* kVariable = "XDG_STATE_HOME";
  static void Set(const char* value) {
    if (value) {
      setenv(kVariable, value, 1);
    } else {
      unsetenv(kVariable);
    }
  }
#endif
  explicit StateFolder(const TempDir& dir) : path(dir.File("state")) {
    const char* before = std::getenv(kVariable);
    if (before) previous = before;
    hadOne = before != nullptr;
    Set(path.c_str());
  }
  ~StateFolder() { Set(hadOne ? previous.c_str() : nullptr); }
  std::string path;
  std::string previous;
  bool hadOne = false;
};

TEST(RecordSpoolTest, RecordsComeBackAsTheyWereWrittenAndABrokenFileIsLeftAlone) {
  TempDir dir;
  RunRecord failed = WithWhoAndWhat(SampleRun("b2", "2026-12-14T09:00:00.000Z", verdict::kFailed,
                                              std::nullopt, "DN-2030", "No hopper\r\n"));
  failed.SelfTestCode = 18;
  failed.Log.push_back("a line with \"quotes\", a tab\tand \xc3\xa9");
  const std::vector<RunRecord> written = {
      SampleRun("a1", "2026-12-14T08:00:00.000Z", verdict::kPassed, 124), failed};
  const std::string path = dir.File("records.sqlite3-waiting");
  std::string error;
  ASSERT_TRUE(WriteSpool(path, written, &error)) << error;
  EXPECT_FALSE(Exists(path + ".partial"));
  std::vector<RunRecord> read;
  ASSERT_TRUE(ReadSpool(path, &read, &error)) << error;
  ASSERT_EQ(read.size(), 2u);
  for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(Contents(read[i]), Contents(written[i]));

  // No spool: nothing to take in, no problem.
  ASSERT_TRUE(ReadSpool(dir.File("none"), &read, &error));
  EXPECT_TRUE(read.empty());
  // A line that is no record: nothing is taken, the file stays.
  const std::string broken = dir.Write("broken", SpoolText(written) + "{\"run\": 7}\n");
  EXPECT_FALSE(ReadSpool(broken, &read, &error));
  EXPECT_TRUE(read.empty());
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
  EXPECT_TRUE(Exists(broken));
}

TEST(RecordSpoolTest, SpoolGoesBesideTheFileElseInTheStateFolderOneForEachFile) {
  TempDir dir;
  StateFolder state(dir);
  const auto first = SpoolPaths(dir.File("a/records.sqlite3"));
  const auto second = SpoolPaths(dir.File("b/records.sqlite3"));
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(first[0], dir.File("a/records.sqlite3-waiting"));
  EXPECT_EQ(std::filesystem::path(first[1]).parent_path(),
            std::filesystem::path(DefaultStateFolder()));
  EXPECT_EQ(DefaultStateFolder().rfind(state.path, 0), 0u) << DefaultStateFolder();
  EXPECT_NE(first[1], second[1]) << "two record files, two spools";
  EXPECT_EQ(SpoolPaths(dir.File("a/records.sqlite3")), first) << "the same at every start";
}

// The window's reason for a record waiting on a file another program holds:
// at once (the window's own save met the lock) and after the queue's own
// tries. Neither may call the lock anything else.
TEST(RecordSpoolTest, ALockedFileIsCalledLockedByAnotherProgram) {
  TempDir dir;
  StateFolder state(dir);
  const std::string path = dir.File("records.sqlite3");
  RecordedStation x(path);
  ASSERT_TRUE(x.records) << x.error;
  std::string error;
  auto other = SqliteDb::Open(path, SqliteDb::Mode::Create, &error);
  ASSERT_TRUE(other && other->BeginExclusive()) << error;
  ASSERT_GT(x.RunRetest(), 0);
  ASSERT_EQ(x.records->Waiting().Waiting(), 1u);
  const std::string locked =
      "Records: 1 not saved yet \u2014 the record file is locked by another program";
  EXPECT_EQ(RecordsStatusText(1, x.records->Waiting().LastError(), nullptr), locked);

  // The queue's own tries, on a connection of its own.
  SaveQueue queue(path, 20);
  queue.Add(SampleRun("q1", "2026-12-14T08:00:00.000Z", verdict::kPassed, 7), "");
  for (int i = 0; i < 500 && queue.LastError().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(queue.LastError().empty());
  EXPECT_EQ(RecordsStatusText(queue.Waiting(), queue.LastError(), nullptr), locked)
      << queue.LastError();
  // Only SQLite's words count, not a file name that happens to say "full".
  EXPECT_EQ(RecordFileProblem("cannot lock /media/full/records.sqlite3: database is locked"),
            "the record file is locked by another program");
  EXPECT_EQ(RecordFileProblem("cannot save /srv/locked/r.sqlite3: database or disk is full"),
            "the disk is full");
  other->Rollback();
  EXPECT_TRUE(queue.Finish().empty());
}

// The file held by another program until the station has closed: the run's
// record goes to a spool beside the file, and the next start takes it in.
TEST(RecordSpoolTest, ARecordStillWaitingAtCloseIsKeptBesideTheFileAndTakenInOnce) {
  TempDir dir;
  StateFolder state(dir);
  const std::string path = dir.File("records.sqlite3");
  std::string error;
  auto other = SqliteDb::Open(path, SqliteDb::Mode::Create, &error);
  ASSERT_TRUE(other) << error;
  std::string passedId;
  {
    RecordedStation x(path);
    ASSERT_TRUE(x.records) << x.error;
    ASSERT_TRUE(other->BeginExclusive());
    ASSERT_TRUE(PassBoard(x));
    // A second board is under way as the station closes: abandoned.
    RetestButtonClick(*x.station);
    for (int i = 0; i < 3; ++i) Step(x);
    ASSERT_NE(x.station->CurrentStage, &RetestSequence[0]);
    const StationRecords::Closing closing = x.records->Close();
    EXPECT_EQ(closing.Waiting, 2u);
    EXPECT_EQ(closing.Reason, "the record file is locked by another program");
    EXPECT_EQ(closing.SpoolPath, path + "-waiting");
    EXPECT_TRUE(closing.Lost.empty());
    EXPECT_EQ(x.records->Close().Waiting, 0u) << "once";
  }
  other->Rollback();
  std::vector<RunRecord> spooled;
  ASSERT_TRUE(ReadSpool(path + "-waiting", &spooled, &error)) << error;
  ASSERT_EQ(spooled.size(), 2u);
  EXPECT_EQ(spooled[0].Verdict, verdict::kPassed);
  EXPECT_EQ(spooled[1].Verdict, verdict::kAbandoned);
  EXPECT_TRUE(RecordsInFile(path).empty());
  {
    RecordedStation again(path);
    ASSERT_TRUE(again.records) << again.error;
    EXPECT_EQ(again.records->TakenIn(), 2u);
    EXPECT_FALSE(Exists(path + "-waiting")) << "taken in, so gone";
  }
  const auto records = RecordsInFile(path);
  ASSERT_EQ(records.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(Contents(records[i]), Contents(spooled[i]));
  // A spool read twice (a station killed before it removed the file) adds
  // nothing: a record is kept once.
  ASSERT_TRUE(WriteSpool(path + "-waiting", spooled, &error)) << error;
  {
    RecordedStation third(path);
    EXPECT_EQ(third.records->TakenIn(), 2u);
  }
  EXPECT_EQ(RecordsInFile(path).size(), 2u);
  EXPECT_FALSE(Exists(path + "-waiting"));
}

#ifndef _WIN32  // a file system of its own and a file size limit are POSIX's

// Exit codes of the child processes below: 0 when all held, 77 when the
// system gives the child no file system of its own, else the check that
// failed.
constexpr int kNoMount = 77;

int WaitFor(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A small tmpfs at dir in a mount namespace of this (single-threaded) child
// alone: as root, or as a user through a user namespace of its own.
bool MountSmallDisk(const std::string& dir) {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  if (uid != 0) {
    const auto put = [](const char* file, const std::string& text) {
      FILE* f = std::fopen(file, "w");
      if (!f) return false;
      const bool ok = std::fputs(text.c_str(), f) >= 0;
      return std::fclose(f) == 0 && ok;
    };
    if (!put("/proc/self/setgroups", "deny") ||
        !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=4m") == 0;
}

// Fills the file system of path until it has no byte left.
bool Fill(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const std::string block(4096, 'x');
  while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
  }
  std::fflush(f);
  std::fclose(f);
  return true;
}

// The disk of the record file fills up: two passed boards wait in memory,
// the window says the disk is full, the file is still full as the station
// closes, so their records go to the state folder (on another disk). With
// space again, the next start takes both in, once.
TEST(RecordSpoolTest, FullDiskAtCloseKeepsTheRecordsInTheStateFolderForTheNextStart) {
  TempDir dir;
  StateFolder state(dir);
  std::filesystem::create_directories(dir.File("disk"));
  const std::string path = dir.File("disk/records.sqlite3");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!MountSmallDisk(dir.File("disk"))) _exit(kNoMount);
    {
      RecordedStation x(path);
      if (!x.records) _exit(10);
      if (!Fill(dir.File("disk/filler"))) _exit(11);
      for (int board = 0; board < 2; ++board)
        if (!PassBoard(x)) _exit(12);
      if (x.view.PassedShown != 2) _exit(13);
      if (x.records->Waiting().Waiting() != 2) _exit(14);
      if (RecordsStatusText(2, x.records->Waiting().LastError(), nullptr) !=
          "Records: 2 not saved yet \u2014 the disk is full")
        _exit(15);
      const StationRecords::Closing closing = x.records->Close();
      if (closing.Waiting != 2 || closing.Reason != "the disk is full") _exit(16);
      if (closing.SpoolPath != SpoolPaths(path)[1]) _exit(17);
      if (Exists(path + "-waiting")) _exit(18);
    }
    // Space again, and the station starts anew.
    std::filesystem::remove(dir.File("disk/filler"));
    {
      RecordedStation again(path);
      if (!again.records || again.records->TakenIn() != 2) _exit(19);
      if (Exists(SpoolPaths(path)[1])) _exit(20);
    }
    const auto records = RecordsInFile(path);
    if (records.size() != 2) _exit(21);
    for (const auto& r : records)
      if (r.Verdict != verdict::kPassed) _exit(22);
    if (records[0].Id == records[1].Id) _exit(23);
    _exit(0);
  }
  const int code = WaitFor(child);
  if (code == kNoMount) GTEST_SKIP() << "no tmpfs of its own for a child process here";
  EXPECT_EQ(code, 0);
}

// A file size limit (ulimit -f) still in force as the station closes: the
// spool beside the file is small enough to be written; the next start,
// without the limit, takes the record in, once.
TEST(RecordSpoolTest, FileSizeLimitAtCloseKeepsTheRecordBesideTheFileForTheNextStart) {
  TempDir dir;
  StateFolder state(dir);
  const std::string path = dir.File("records.sqlite3");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RecordedStation x(path);
    if (!x.records) _exit(10);
    if (LimitFileSizeToTheLog(path) == 0) _exit(12);
    if (x.RunRetest() <= 0 || x.view.PassedShown != 1) _exit(13);
    if (x.records->Waiting().Waiting() != 1) _exit(14);
    const StationRecords::Closing closing = x.records->Close();
    if (closing.Waiting != 1 || closing.SpoolPath != path + "-waiting") _exit(15);
    _exit(0);
  }
  ASSERT_EQ(WaitFor(child), 0);
  EXPECT_TRUE(RecordsInFile(path).empty());
  ASSERT_TRUE(Exists(path + "-waiting"));
  {
    RecordedStation again(path);
    ASSERT_TRUE(again.records) << again.error;
    EXPECT_EQ(again.records->TakenIn(), 1u);
  }
  const auto records = RecordsInFile(path);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Verdict, verdict::kPassed);
  EXPECT_EQ(records[0].SerialWritten, 124);
  EXPECT_FALSE(Exists(path + "-waiting"));
}

#endif

}  // namespace
