// The share-mode open held against other processes, and given up when its
// holder dies.
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "child_process.h"
#include "platform/windows/exclusive_files.h"
#include "support/temp_dir.h"

namespace {

class WindowsExclusiveFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    path_ = dir_.Write("Serial.csv", "000001,01/02/26,P1\r\n");
  }

  // Waits until the holder has made its ready file (or has ended).
  bool HolderReady(ChildProcess& holder, const std::string& ready) {
    // At most 600 rounds of 100 ms, about a minute. Wait serves as the pause: -1 means the holder
    // still runs, while an exit code means it gave up, so waiting longer is pointless.
    for (int i = 0; i < 600; ++i) {
      if (std::filesystem::exists(ready)) return true;
      if (holder.Wait(100) != -1) return false;
    }
    return false;
  }

  TempDir dir_;
  std::string path_;
  WindowsExclusiveFiles files_;
};

TEST_F(WindowsExclusiveFilesTest, OpenKeepsOtherProcessesOutUntilClosed) {
  const int fd = files_.OpenExclusive(path_);
  ASSERT_GE(fd, 0);
  ChildProcess refused({"exclusive-try", path_});
  // Exit code 1 is the child's answer for a refused open; a child that never started would give
  // -1.
  EXPECT_EQ(refused.Wait(), 1);
  // Not even a plain reader gets in.
  std::ifstream reader(path_);
  EXPECT_FALSE(reader.is_open());
  _close(fd);
  ChildProcess allowed({"exclusive-try", path_});
  EXPECT_EQ(allowed.Wait(), 0);
}

TEST_F(WindowsExclusiveFilesTest, HolderThatIsKilledReleasesTheFile) {
  const std::string ready = dir_.File("ready");
  ChildProcess holder({"exclusive-hold", path_, ready});
  ASSERT_TRUE(holder.Started());
  ASSERT_TRUE(HolderReady(holder, ready));
  // The holder makes its ready file only after its own open succeeded, so the file is surely held
  // by now.
  EXPECT_EQ(files_.OpenExclusive(path_), -1);
  // Terminate returns once the process has ended, so the next open does not race with the release
  // of the file.
  holder.Terminate();
  const int fd = files_.OpenExclusive(path_);
  EXPECT_GE(fd, 0);
  if (fd >= 0) _close(fd);
}

TEST_F(WindowsExclusiveFilesTest, MissingFileIsNotCreated) {
  const std::string missing = dir_.File("absent.csv");
  // The open needs an existing file; the check below shows that the failed attempt left none
  // behind.
  EXPECT_EQ(files_.OpenExclusive(missing), -1);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
