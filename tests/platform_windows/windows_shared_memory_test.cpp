// The named segment seen from another process.
#include "platform/windows/windows_shared_memory.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "child_process.h"

namespace {

// The process id keeps test runs apart. A child has an id of its own, so it is given the finished
// name as an argument.
std::string SegmentName() {
  return "station test segment " + std::to_string(GetCurrentProcessId());
}

void Put(SharedSegment& segment, size_t offset, uint32_t value) {
  // Nothing checks the range here: offset + 4 must not exceed the segment's size.
  std::memcpy(segment.View() + offset, &value, sizeof value);
}

TEST(WindowsSharedMemoryTest, AnotherProcessSeesWhatIsWritten) {
  WindowsSharedMemory memory;
  // The segment must stay open while the children run, since they only open it by name and never
  // create it.
  auto segment = memory.CreateOrOpen(SegmentName(), 81920);
  ASSERT_NE(segment, nullptr);
  ASSERT_NE(segment->View(), nullptr);
  EXPECT_EQ(segment->Size(), 81920u);
  Put(*segment, 8192, 0x4b454c50);
  Put(*segment, 8196, 3);
  // The child parses its numbers as decimal, so the value is passed through to_string.
  ChildProcess marker({"segment-expect", SegmentName(), "8192", std::to_string(0x4b454c50)});
  EXPECT_EQ(marker.Wait(), 0);
  ChildProcess state({"segment-expect", SegmentName(), "8196", "3"});
  EXPECT_EQ(state.Wait(), 0);
  Put(*segment, 8196, 4);
  ChildProcess changed({"segment-expect", SegmentName(), "8196", "3"});
  // The child still expects 3 but finds 4. Code 1 rather than 2 shows that it did open the
  // segment.
  EXPECT_EQ(changed.Wait(), 1);
}

// Another user may read the station's segment but not change it: the
// segment's access list, read by another process, lets only this user write.
TEST(WindowsSharedMemoryTest, OnlyItsUserMayWriteIt) {
  WindowsSharedMemory memory;
  auto segment = memory.CreateOrOpen(SegmentName(), 4096);
  ASSERT_NE(segment, nullptr);
  ChildProcess other({"segment-access", SegmentName()});
  // 0 needs both halves: no write access for others, and read access for everyone.
  EXPECT_EQ(other.Wait(), 0);
}

TEST(WindowsSharedMemoryTest, SecondCreateOpensTheSameSegment) {
  WindowsSharedMemory memory;
  auto first = memory.CreateOrOpen(SegmentName(), 4096);
  auto second = memory.CreateOrOpen(SegmentName(), 4096);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  Put(*first, 100, 77);
  uint32_t seen = 0;
  // Reads through the second view what was written through the first, so both must map the same
  // memory.
  std::memcpy(&seen, second->View() + 100, sizeof seen);
  EXPECT_EQ(seen, 77u);
}

TEST(WindowsSharedMemoryTest, SegmentGoesWithItsLastUser) {
  WindowsSharedMemory memory;
  { auto segment = memory.CreateOrOpen(SegmentName(), 4096); }
  ChildProcess child({"segment-expect", SegmentName(), "0", "0"});
  // 2 means that the name no longer opens: the inner block released the only handle before the
  // child started.
  EXPECT_EQ(child.Wait(), 2);
}

}  // namespace
