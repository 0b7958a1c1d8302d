/*
 * Checks that a file opened through LinuxExclusiveFiles stays closed to a second exclusive open
 * until the first descriptor is closed, and that a missing file is not created. The last test puts
 * two SerNoFile objects on one path, where reading the number starts a transaction and appending
 * ends it.
 */
#include "platform/linux/exclusive_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "diag/diag_log.h"
#include "platform/sim/sim_clock.h"
#include "serial/ser_no_file.h"
#include "support/fake_view.h"
#include "support/temp_dir.h"

namespace {

class LinuxExclusiveFilesTest : public ::testing::Test {
 protected:
  TempDir dir;
  LinuxExclusiveFiles files;
};

TEST_F(LinuxExclusiveFilesTest, MissingFileIsNeitherOpenedNorCreated) {
  const std::string path = dir.File("Serial.csv");
  EXPECT_EQ(files.OpenExclusive(path), -1);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(LinuxExclusiveFilesTest, SecondOpenIsRefusedUntilTheFirstCloses) {
  const std::string path = dir.Write("Serial.csv", "000001,01/02/24,X\r\n");
  const int first = files.OpenExclusive(path);
  ASSERT_GE(first, 0);
  EXPECT_EQ(files.OpenExclusive(path), -1);
  // Another open of the same file closing must not drop the lock.
  const int plain = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(plain, 0);
  ::close(plain);
  // A lock of the classic fcntl kind belongs to the process and is lost when any descriptor of the
  // file closes; this line would catch it.
  EXPECT_EQ(files.OpenExclusive(path), -1);
  ::close(first);
  const int again = files.OpenExclusive(path);
  EXPECT_GE(again, 0);
  // The descriptor must allow writing too.
  EXPECT_NE(::fcntl(again, F_GETFL) & O_ACCMODE, O_RDONLY);
  ::close(again);
}

TEST_F(LinuxExclusiveFilesTest, TransactionsOnOneFileExcludeEachOther) {
  const std::string path = dir.Write("Serial.csv", "Serial\r\n000041,01/02/24,X\r\n");
  SimClock clock;
  FakeView view;
  DiagLog diag;
  SerNoFile holder(files, clock, view, diag, path);
  ASSERT_EQ(holder.ReadLastSerNo(), 41);

  // The answer No makes the contender give up once its 21 waits on the simulated clock have
  // passed.
  view.Answers = {MessageAnswer::No};
  SerNoFile contender(files, clock, view, diag, path);
  EXPECT_EQ(contender.ReadLastSerNo(), -1);
  EXPECT_EQ(clock.Sleeps, 21);

  ASSERT_TRUE(holder.AppendSerNo(42, "DK-100"));
  // The append has released the file, so the contender now gets through and sees the new number.
  EXPECT_EQ(contender.ReadLastSerNo(), 42);
}

}  // namespace
