#include "app/station_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

// A second lock of the same folder (the system keeps the first's lock per
// handle, so one process shows a second station's view) is refused, under
// any spelling of the folder; another folder is free; the folder is free
// again once the first lock has gone.
TEST(StationLockTest, OneStationPerDataFolder) {
  TempDir tmp;
  const std::string line1 = tmp.File("line1");
  const std::string line2 = tmp.File("line2");
  std::filesystem::create_directories(line1);
  std::filesystem::create_directories(line2);
  std::string note;
  auto first = StationLock::Take(line1, &note);
  ASSERT_TRUE(first);
  EXPECT_EQ(note, "");
  const std::string spellings[] = {
      line1,
      line1 + "/",
      tmp.File("line2/../line1"),
#ifdef _WIN32
      tmp.File("LINE1"),
#endif
  };
  for (const std::string& same : spellings) EXPECT_FALSE(StationLock::Take(same, &note)) << same;
  auto other = StationLock::Take(line2, &note);
  EXPECT_TRUE(other);
  first.reset();
  EXPECT_TRUE(StationLock::Take(line1, &note));
}

TEST(StationLockTest, KeyIsTheSameForEverySpellingOfAFolder) {
  TempDir tmp;
  std::filesystem::create_directories(tmp.File("a"));
  EXPECT_EQ(StationLockKey(tmp.File("a")), StationLockKey(tmp.File("a/")));
  EXPECT_EQ(StationLockKey(tmp.File("a")), StationLockKey(tmp.File("a/./")));
  EXPECT_NE(StationLockKey(tmp.File("a")), StationLockKey(tmp.File("b")));
}

TEST(StationLockTest, RefusalNamesTheFolder) {
  EXPECT_NE(StationLock::RefusedText("C:\\\\data\\\\line1").find("C:\\\\data\\\\line1"),
            std::string::npos);
}

}  // namespace
