// Framing of the board link over a port whose reads are scripted one by
// one, so that read boundaries are exact.
#include "link/usb_surla.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "diag/diag_log.h"
#include "platform/absent/absent_hardware.h"
#include "platform/sim/sim_clock.h"
#include "usb/usb_access.h"

namespace {

// Lets the link run without hardware: opening and recovery succeed, reads come from the script in
// order, and writes are kept for inspection.
class ScriptedPort : public USBAccess {
 public:
  ScriptedPort(DiagLog& diag, Clock& clock, DeviceNodes& nodes)
      : USBAccess(diag, clock, nodes, "Kelpa", 0x0403, 0xDE50) {}
  bool Open() override { return true; }
  void Close() override {}
  bool CheckRecovered(const char*) override { return true; }
  bool Write(const uint8_t* bytes, int length) override {
    // Recorded before the result is returned, so a write that reports failure still counts in
    // writes.
    writes.emplace_back(bytes, bytes + length);
    return writeResult;
  }
  // Each read returns the next scripted chunk; an empty script reads 0,
  // a chunk marked as an error reads -1.
  int Read(uint8_t* buffer, int capacity) override {
    // Counts empty and failing reads too, which is how a test can see the last read that ends a
    // poll.
    ++reads;
    if (reads_.empty()) return 0;
    Chunk c = reads_.front();
    reads_.pop_front();
    if (c.error) return -1;
    // A chunk is handed over whole, never split, so it has to fit the capacity the link offers.
    EXPECT_LE(static_cast<int>(c.bytes.size()), capacity);
    std::copy(c.bytes.begin(), c.bytes.end(), buffer);
    return static_cast<int>(c.bytes.size());
  }
  void Script(std::vector<uint8_t> bytes) { reads_.push_back({std::move(bytes), false}); }
  void ScriptError() { reads_.push_back({{}, true}); }

  std::vector<std::vector<uint8_t>> writes;
  bool writeResult = true;
  int reads = 0;

 private:
  struct Chunk {
    std::vector<uint8_t> bytes;
    bool error;
  };
  std::deque<Chunk> reads_;
};

struct Frame {
  uint16_t code;
  uint32_t value;
  // Memberwise comparison lets EXPECT_EQ compare whole vectors of frames, order included.
  bool operator==(const Frame&) const = default;
};

class UsbSurlaTest : public ::testing::Test {
 protected:
  UsbSurlaTest() {
    link.Handler = [this](uint16_t code, uint32_t value) { frames.push_back({code, value}); };
  }
  std::vector<std::string> Log() const { return {diag.Lines().begin(), diag.Lines().end()}; }
  static std::vector<uint8_t> Idle(int n) { return std::vector<uint8_t>(n, 0xFF); }

  DiagLog diag;
  SimClock clock;
  UnmanagedDeviceNodes nodes;
  // Members are built in declaration order: port takes diag, clock and nodes, and link takes port
  // and diag, so keep this order.
  ScriptedPort port{diag, clock, nodes};
  USBSurla link{port, diag};
  std::vector<Frame> frames;
};

TEST_F(UsbSurlaTest, QueuedFrameGoesOutLowByteFirstInOneWrite) {
  link.QueueFrame(0xE003, 109);
  EXPECT_EQ(port.writes.size(), 0u);
  EXPECT_EQ(link.Flush(), 0);
  ASSERT_EQ(port.writes.size(), 1u);
  // Six bytes per frame: code 0xE003 as 03 E0, then the 32-bit value 109 = 0x6D as 6D 00 00 00.
  EXPECT_EQ(port.writes[0], (std::vector<uint8_t>{0x03, 0xE0, 0x6D, 0x00, 0x00, 0x00}));
  EXPECT_EQ(link.Fill(), 0);
}

TEST_F(UsbSurlaTest, FlushWithNothingQueuedDoesNotWrite) {
  EXPECT_EQ(link.Flush(), 0);
  EXPECT_TRUE(port.writes.empty());
}

TEST_F(UsbSurlaTest, FailedWriteDropsTheFrames) {
  port.writeResult = false;
  link.QueueFrame(0xE00D, 1);
  EXPECT_EQ(link.Flush(), -1);
  EXPECT_EQ(Log(), (std::vector<std::string>{"PC: USB Write Failed"}));
  EXPECT_EQ(link.Fill(), 0);
  port.writeResult = true;
  // The failed flush emptied the buffer, so this one has nothing to send; the single recorded
  // write is the failed one.
  EXPECT_EQ(link.Flush(), 0);
  EXPECT_EQ(port.writes.size(), 1u);
}

TEST_F(UsbSurlaTest, FrameTwoThousandFortyEightOverflowsAndWritesTheFullBuffer) {
  // 2047 frames of 6 bytes fill 12282 bytes; one more makes 12288, and QueueFrame then writes by
  // itself, without a Flush.
  for (int i = 0; i < 2047; ++i) link.QueueFrame(0xE00D, static_cast<uint32_t>(i));
  EXPECT_TRUE(port.writes.empty());
  link.QueueFrame(0xE00D, 2047);
  EXPECT_EQ(Log(), (std::vector<std::string>{" ******   Buffer overflow ******"}));
  ASSERT_EQ(port.writes.size(), 1u);
  EXPECT_EQ(port.writes[0].size(), 12288u);
  // The last frame starts at 12282 with its two code bytes, so its value starts at 12284, which is
  // 12288 - 4.
  EXPECT_EQ(port.writes[0][12288 - 4], 0xFF);  // value 2047 = 0x7FF
  EXPECT_EQ(port.writes[0][12288 - 3], 0x07);
  EXPECT_EQ(link.Fill(), 0);
  link.QueueFrame(0xE011, 2048);
  EXPECT_EQ(link.Fill(), 6);
}

TEST_F(UsbSurlaTest, IdleBytesAnsweredOnceAndFrameDelivered) {
  // The two leading FF bytes stand between frames, so they are skipped and together earn one
  // six-byte idle answer.
  port.Script({0xFF, 0xFF, 0x03, 0xE0, 0x6D, 0x00, 0x00, 0x00});
  EXPECT_EQ(link.Poll(), 1);
  EXPECT_EQ(frames, (std::vector<Frame>{{0xE003, 109}}));
  EXPECT_EQ(link.Fill(), 6);
  link.Flush();
  EXPECT_EQ(port.writes[0], Idle(6));
}

TEST_F(UsbSurlaTest, FFInsideAFrameIsData) {
  // 0x90 has already started a frame, so the four FF bytes are taken as its value and not as idle.
  port.Script({0x90, 0xE1, 0xFF, 0xFF, 0xFF, 0xFF});
  link.Poll();
  EXPECT_EQ(frames, (std::vector<Frame>{{0xE190, 0xFFFFFFFF}}));
  EXPECT_EQ(link.Fill(), 0);  // no idle byte: nothing to answer
}

TEST_F(UsbSurlaTest, FrameSplitAcrossReadsOfOnePoll) {
  port.Script({0x9C, 0xE1, 0x2A});
  port.Script({0x00, 0x00, 0x00});
  link.Poll();
  EXPECT_EQ(frames, (std::vector<Frame>{{0xE19C, 42}}));
  EXPECT_EQ(port.reads, 3);  // drained until a read returned nothing
}

TEST_F(UsbSurlaTest, FrameSplitAcrossPolls) {
  port.Script({0x9C, 0xE1, 0x2A});
  link.Poll();
  EXPECT_TRUE(frames.empty());
  // Three of the six bytes are held in the link until the next poll brings the rest.
  EXPECT_EQ(link.Assembled(), 3);
  port.Script({0x00, 0x00, 0x00, 0xFF});
  link.Poll();
  EXPECT_EQ(frames, (std::vector<Frame>{{0xE19C, 42}}));
  // The idle byte after the frame is at position 3 of its read: answered.
  EXPECT_EQ(link.Fill(), 6);
}

TEST_F(UsbSurlaTest, OneIdleFramePerReadAndOnlyForTheFirstSixBytes) {
  port.Script(Idle(12));
  link.Poll();
  EXPECT_EQ(link.Fill(), 6);

  std::vector<uint8_t> late = {0x90, 0xE1, 1, 0, 0, 0};
  late.push_back(0xFF);  // position 6: dropped without an answer
  port.Script(late);
  link.Poll();
  // Still the 6 bytes from the first poll: the late idle byte added nothing.
  EXPECT_EQ(link.Fill(), 6);

  port.Script(Idle(1));
  port.Script(Idle(1));
  link.Poll();
  // Nothing is flushed in between, so the answers add up: 6 already queued plus 6 for each of the
  // two reads.
  EXPECT_EQ(link.Fill(), 18);  // one per read
}

TEST_F(UsbSurlaTest, PollWithNothingWaitingReturnsOne) {
  // 1 means that no read failed, not that data arrived.
  EXPECT_EQ(link.Poll(), 1);
  EXPECT_TRUE(frames.empty());
  EXPECT_EQ(port.reads, 1);
}

TEST_F(UsbSurlaTest, ReadErrorStopsThePollAndKeepsTheAssembly) {
  port.Script({0x90, 0xE1});
  port.ScriptError();
  EXPECT_EQ(link.Poll(), 0);
  // The two code bytes read before the error stay, so the four value bytes of the next poll
  // complete 0xE190 with value 5.
  EXPECT_EQ(link.Assembled(), 2);
  EXPECT_TRUE(Log().empty());
  port.Script({5, 0, 0, 0});
  EXPECT_EQ(link.Poll(), 1);
  EXPECT_EQ(frames, (std::vector<Frame>{{0xE190, 5}}));
}

TEST_F(UsbSurlaTest, PollWithoutHandlerDropsFrames) {
  // A second link on the same port, with no Handler set: the frame is consumed and the assembly
  // returns to 0.
  USBSurla bare(port, diag);
  port.Script({0x90, 0xE1, 1, 0, 0, 0});
  EXPECT_EQ(bare.Poll(), 1);
  EXPECT_EQ(bare.Assembled(), 0);
}

// A lost byte shifts the frame boundary until a frame completes just
// before idle bytes.
TEST_F(UsbSurlaTest, FramingFallsBackInStepAfterIdleBytes) {
  // The first frame lacks its leading 03, so the next frame's 03 completes it: E0 6D 00 00 00 03
  // reads as code 0x6DE0, value 0x03000000. The FF bytes then fall between frames and are skipped,
  // and 0x90 starts a frame in step.
  port.Script({0xE0, 0x6D, 0, 0, 0, /*next*/ 0x03, 0xFF, 0xFF, 0x90, 0xE1, 1, 0, 0, 0});
  link.Poll();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], (Frame{0x6DE0, 0x03000000}));
  EXPECT_EQ(frames[1], (Frame{0xE190, 1}));
}

}  // namespace
