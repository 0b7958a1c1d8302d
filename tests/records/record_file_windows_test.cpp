// The station's record file on Windows: in the user's local application
// data whatever the user's name, the station named after the computer, and
// a second process reading the file while the station writes it.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "child_test_windows.h"
#include "record_samples.h"
#include "records/record_paths.h"
#include "records/record_schema.h"
#include "records/record_store.h"
#include "records/sqlite_db.h"
#include "support/temp_dir.h"

namespace {

// Sets a variable of the wide environment for one test.
class WideVariable {
 public:
  WideVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
    if (const wchar_t* old = _wgetenv(name)) old_ = old;
    _wputenv_s(name, value.c_str());
  }
  ~WideVariable() { _wputenv_s(name_, old_.c_str()); }

 private:
  const wchar_t* name_;
  std::wstring old_;
};

TEST(RecordFileWindowsTest, InLocalAppDataWhateverTheUsersName) {
  TempDir dir;
  // A user's folder with letters outside the ASCII and ANSI code pages.
  const std::filesystem::path home =
      std::filesystem::path(dir.Path()) / L"J\u00fcrgen \u0141ukasz \u4e2d";
  ASSERT_TRUE(std::filesystem::create_directories(home));
  WideVariable local(L"LOCALAPPDATA", home.wstring());

  const std::string path = DefaultRecordsPath();
  ASSERT_FALSE(path.empty());
  std::string error;
  auto db = SqliteDb::Open(path, SqliteDb::Mode::Create, &error);
  ASSERT_TRUE(db && MigrateRecords(*db, &error)) << error;
  EXPECT_TRUE(std::filesystem::is_regular_file(home / L"Dornick Station" / L"records.sqlite3"))
      << path;
}

TEST(RecordFileWindowsTest, StationNamedAfterTheComputer) {
  WideVariable name(L"STATION_NAME", L"");
  const char* computer = std::getenv("COMPUTERNAME");
  ASSERT_TRUE(computer && *computer);
  EXPECT_EQ(StationName(), computer);
}

constexpr const char* kReaderFile = "STATION_RECORDS_READER_FILE";
// How many times the reader must see the count of runs grow.
constexpr int kGrowthsSeen = 20;

// A second process (a second station's Records window, station-records)
// reads the file while the station saves runs into it: every read works
// and sees no fewer runs than the one before, and the runs being saved
// show up as they are saved.
TEST(RecordFileWindowsTest, ReadByAnotherProcessWhileTheStationWrites) {
  TempDir dir;
  const std::string path = dir.File("records.sqlite3");
  std::string error;
  auto db = SqliteDb::Open(path, SqliteDb::Mode::Create, &error);
  ASSERT_TRUE(db && MigrateRecords(*db, &error)) << error;
  RecordStore store(*db);
  ASSERT_TRUE(store.Save(SampleRun("first", "2026-12-14T08:00:00.000Z", verdict::kPassed, 1)));

  std::atomic<int> reader{-2};
  std::thread child(
      [&] { reader = RunChildTest("RecordFileReader.DISABLED_Run", kReaderFile, path); });
  // The station saves a run every few milliseconds until the reader is done.
  for (int i = 0; i < 20000 && reader == -2; ++i) {
    ASSERT_TRUE(store.Save(SampleRun("run" + std::to_string(i), "2026-12-14T09:00:00.000Z",
                                     verdict::kPassed, 100 + i)))
        << store.Error();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  child.join();
  EXPECT_EQ(reader, 0);
}

// The reading process: reads until it has seen the runs grow often enough.
TEST(RecordFileReader, DISABLED_Run) {
  const char* path = std::getenv(kReaderFile);
  ASSERT_TRUE(path && *path);
  std::string error;
  auto db = SqliteDb::Open(path, SqliteDb::Mode::ReadOnly, &error);
  ASSERT_TRUE(db) << error;
  long seen = 0;
  int growths = 0;
  // A generous limit only keeps a stuck writer from hanging the test.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (growths < kGrowthsSeen && std::chrono::steady_clock::now() < giveUp) {
    std::vector<SqlRow> rows;
    ASSERT_TRUE(db->Query("SELECT COUNT(*) FROM runs", {}, &rows)) << db->Error();
    const long now = std::atol(rows[0][0]->c_str());
    ASSERT_GE(now, seen);
    if (now > seen) ++growths;
    seen = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(growths, kGrowthsSeen);
}

}  // namespace
