/*
 * Exercises named shared memory through CreateOrOpen: sharing between openers, access rights,
 * growth of an existing object and the making of object names. Each test has its own name_, and
 * the fixture unlinks that object before and after it.
 */
#include "platform/linux/posix_shared_memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

class PosixSharedMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name and process ID keep parallel runs apart.
    name_ = std::string("station test ") + info->name() + " " + std::to_string(getpid());
    // Removes what an aborted run may have left; usually there is nothing, so the result is
    // ignored.
    shm_unlink(PosixSharedMemory::ObjectName(name_).c_str());
  }
  void TearDown() override { shm_unlink(PosixSharedMemory::ObjectName(name_).c_str()); }

  std::string name_;
  PosixSharedMemory memory_;
};

TEST_F(PosixSharedMemoryTest, NewSegmentIsZeroedAndSharedByName) {
  auto first = memory_.CreateOrOpen(name_, 81920);
  ASSERT_TRUE(first);
  ASSERT_NE(first->View(), nullptr);
  EXPECT_EQ(first->Size(), 81920u);
  EXPECT_EQ(first->View()[0], 0);
  EXPECT_EQ(first->View()[81919], 0);
  first->View()[8192] = 0x8c;
  // A second opener (another station, or the reading process) sees it.
  auto second = memory_.CreateOrOpen(name_, 81920);
  ASSERT_TRUE(second);
  ASSERT_NE(second->View(), nullptr);
  EXPECT_EQ(second->View()[8192], 0x8c);
  second->View()[8196] = 3;
  EXPECT_EQ(first->View()[8196], 3);
}

TEST_F(PosixSharedMemoryTest, OthersMayReadButNotWriteWhateverTheUmask) {
  // With this mask a plain create with mode 0644 would end up as 0600.
  mode_t old = umask(077);
  auto segment = memory_.CreateOrOpen(name_, 4096);
  // Restored before the first assertion, since a failing one returns at once and would leave the
  // mask on the whole process.
  umask(old);
  ASSERT_TRUE(segment);
  int fd = shm_open(PosixSharedMemory::ObjectName(name_).c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  struct stat status;
  ASSERT_EQ(fstat(fd, &status), 0);
  close(fd);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST_F(PosixSharedMemoryTest, SmallerExistingObjectGrowsAndKeepsItsBytes) {
  std::string object = PosixSharedMemory::ObjectName(name_);
  int fd = shm_open(object.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 16), 0);
  // Puts one marked byte at offset 3, inside the 16 that exist before the object grows.
  ASSERT_EQ(pwrite(fd, "\x5a", 1, 3), 1);
  close(fd);
  auto segment = memory_.CreateOrOpen(name_, 81920);
  ASSERT_TRUE(segment);
  ASSERT_NE(segment->View(), nullptr);
  EXPECT_EQ(segment->View()[3], 0x5a);
  EXPECT_EQ(segment->View()[81919], 0);
}

TEST_F(PosixSharedMemoryTest, ObjectNameIsOneComponent) {
  EXPECT_EQ(PosixSharedMemory::ObjectName("KOVRAMEX mapped file"), "/KOVRAMEX mapped file");
  // A slash inside the name becomes an underscore, leaving only the leading one.
  EXPECT_EQ(PosixSharedMemory::ObjectName("a/b"), "/a_b");
  // Changing name_ itself lets TearDown unlink the object made here.
  name_ = "nested/" + name_;
  auto segment = memory_.CreateOrOpen(name_, 4096);
  ASSERT_TRUE(segment);
  EXPECT_NE(segment->View(), nullptr);
}

}  // namespace
