// The simulated board as the station's link sees it.
#include <gtest/gtest.h>

#include "link/codes.h"
#include "stages/program_usb_interface.h"
#include "support/sim_station_fixture.h"

namespace {

class BoardSimulatorTest : public ::testing::Test, public SimStationFixture {
 protected:
  // Set faults that should apply from the start before calling this. It checks with EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  Station& Programmed() {
    Station& s = MakeWith(false);
    EXPECT_TRUE(ProgramUsbInterface(s));
    return s;
  }
  // Flush also sends frames queued earlier, so a test can put a SetSerial ahead of the enquiry in
  // one write. The reply reaches the station's status only at a later LinkTick.
  void Ask(Station& s, uint32_t item) {
    s.BoardLink->QueueFrame(link_code::Enquiry, item);
    s.BoardLink->Flush();
  }
};

TEST_F(BoardSimulatorTest, AnswersEveryEnquiryWithItsReplyCode) {
  BoardValues& v = world.Board.Values;
  v.Application = 1;
  v.CodeVersion = 0x01020304;
  v.SelfTest = 0x12;
  v.SerialNumber = 1234;
  v.AcceptorCount = 2;
  v.DispenserCount = 3;
  v.MeterStatus = 0;
  v.Checksum = -2;
  v.Switches = 2;
  Station& s = Programmed();
  for (uint32_t item = 100; item <= 110; ++item) Ask(s, item);
  LinkTick();
  const BoardReports& b = s.Run.Board;
  EXPECT_EQ(b.ApplicationId, 1);
  EXPECT_EQ(b.CodeVersion, 0x01020304);
  EXPECT_EQ(b.CardSelfTest, 0x12);
  EXPECT_EQ(b.CardSerialNumber, 1234);
  EXPECT_EQ(b.AcceptorCount, 2);
  EXPECT_EQ(b.DispenserCount, 3);
  EXPECT_EQ(b.MeterStatus, 0);
  EXPECT_EQ(b.Checksum, -2);
  EXPECT_EQ(b.Switches, 2);
  EXPECT_EQ(world.Board.RepliesSent, 9);  // 107 and 108 are requests
  EXPECT_EQ(world.Board.SelfTestPassedRequests, 1);
  EXPECT_EQ(world.Board.StartRequests, 1);
  EXPECT_EQ(s.Diag.Text().find("Invalid"), std::string::npos);
}

TEST_F(BoardSimulatorTest, StoresTheSerialNumberWrittenAndReportsIt) {
  Station& s = Programmed();
  s.BoardLink->QueueFrame(link_code::SetSerial, 4711);
  Ask(s, link_code::SerialNumber);
  LinkTick();
  EXPECT_EQ(s.Run.Board.CardSerialNumber, 4711);
  EXPECT_EQ(world.Board.SerialWrites, 1);
}

TEST_F(BoardSimulatorTest, IdleBytesBeforeRepliesAreAnsweredWithAnIdleFrame) {
  Station& s = Programmed();
  Ask(s, link_code::Application);
  LinkTick();
  // A frame is six bytes, two of code and four of value, so a fill of 6 is exactly one frame
  // waiting.
  EXPECT_EQ(s.BoardLink->Fill(), 6);  // the idle frame, queued
  s.BoardLink->Flush();
  EXPECT_EQ(world.Board.FramesReceived, 1);  // the board dropped it as idle bytes
}

// However long a bench runs, the board keeps only its latest frames.
TEST_F(BoardSimulatorTest, FrameRecordKeepsTheLatestFramesOnly) {
  Station& s = Programmed();
  // Values run from 0 to total - 1. With 100 frames more than are kept, 0 to 99 drop out and the
  // oldest left is 100.
  const uint32_t total = BoardSimulator::kReceivedKept + 100;
  for (uint32_t i = 0; i < total; ++i) {
    s.BoardLink->QueueFrame(link_code::SetSerial, i);
    if (i % 1024 == 1023) s.BoardLink->Flush();
  }
  // Sends the remainder that did not fill a batch of 1024.
  s.BoardLink->Flush();
  EXPECT_EQ(world.Board.FramesReceived, static_cast<int>(total));
  ASSERT_EQ(world.Board.Received.size(), BoardSimulator::kReceivedKept);
  EXPECT_EQ(world.Board.Received.front().value, 100u);
  EXPECT_EQ(world.Board.Received.back().value, total - 1);
}

TEST_F(BoardSimulatorTest, SilentBoardAnswersNothing) {
  world.Board.Faults.Silent = true;
  Station& s = Programmed();
  Ask(s, link_code::SerialNumber);
  LinkTick();
  EXPECT_EQ(s.Run.Board.ReplySeen, 0);
  EXPECT_EQ(world.Board.FramesReceived, 1);
}

TEST_F(BoardSimulatorTest, SlowBoardAnswersAfterPolls) {
  world.Board.Faults.ReplyDelayPolls = 3;
  Station& s = Programmed();
  Ask(s, link_code::SerialNumber);
  LinkTick();
  LinkTick();
  EXPECT_EQ(s.Run.Board.CardSerialNumber, -13);
  LinkTick();
  EXPECT_EQ(s.Run.Board.CardSerialNumber, -1);
}

TEST_F(BoardSimulatorTest, SlowBoardAnswersAfterSimulatedTime) {
  world.Board.Faults.ReplyDelayMs = 250;
  Station& s = Programmed();
  Ask(s, link_code::SerialNumber);
  world.Advance(200);
  LinkTick();
  EXPECT_EQ(s.Run.Board.CardSerialNumber, -13);
  clock.SleepMs(50);  // the station's own waits move the board's time too
  LinkTick();
  EXPECT_EQ(s.Run.Board.CardSerialNumber, -1);
}

TEST_F(BoardSimulatorTest, UnknownFramesAndUnsolicitedFramesAreLogged) {
  world.Board.Faults.UnknownFrameEvery = 1;
  Station& s = Programmed();
  Ask(s, link_code::Application);
  world.Board.SendFrame(0xE003, 1);
  LinkTick();
  EXPECT_EQ(s.Run.Board.ApplicationId, 1);
  EXPECT_NE(s.Diag.Text().find("Unknown code 2000 received"), std::string::npos);
  EXPECT_NE(s.Diag.Text().find("Unknown extended code 1 received"), std::string::npos);
}

TEST_F(BoardSimulatorTest, CodeVersionZeroIsReportedAsIs) {
  world.Board.Values.CodeVersion = 0;
  Station& s = Programmed();
  Ask(s, link_code::CodeVersion);
  LinkTick();
  EXPECT_EQ(s.Run.Board.CodeVersion, 0);
  EXPECT_EQ(s.Run.Board.ReplySeen, 1);
}

TEST_F(BoardSimulatorTest, GarbageByteShiftsTheFrameBoundary) {
  world.Board.Faults.GarbageAtReply = 0;
  world.Board.IdleBytesBetweenFrames = 0;
  Station& s = Programmed();
  Ask(s, link_code::Application);  // 55 | 90 E1 01 00 00 | 00
  LinkTick();
  EXPECT_EQ(s.Run.Board.ApplicationId, 0);  // a shifted frame arrived instead
  EXPECT_NE(s.Diag.Text().find("Unknown code 8001 received"), std::string::npos);
  EXPECT_EQ(s.BoardLink->Assembled(), 1);
  EXPECT_EQ(s.Run.Board.ReplySeen, 1);
}

// The LEDs are the board's own state, changed as soon as a frame is flushed to it, so no LinkTick
// is needed here.
TEST_F(BoardSimulatorTest, GreenLedFlashesFromRequest107UntilTheBoardIsStartedAgain) {
  Station& s = Programmed();
  EXPECT_TRUE(world.Board.RedLedFlashing());
  EXPECT_FALSE(world.Board.GreenLedFlashing());
  Ask(s, link_code::SelfTestPassed);
  EXPECT_TRUE(world.Board.GreenLedFlashing());
  Ask(s, link_code::CardSelfTest);  // other frames leave it flashing
  EXPECT_TRUE(world.Board.GreenLedFlashing());
  world.Board.Faults.Silent = true;  // firmware not running: both dark
  EXPECT_FALSE(world.Board.RedLedFlashing());
  EXPECT_FALSE(world.Board.GreenLedFlashing());
  // Silence only hides the flashing: request 107 is remembered, and green resumes without being
  // asked again. StartPeripherals is what ends it.
  world.Board.Faults.Silent = false;
  EXPECT_TRUE(world.Board.GreenLedFlashing());
  Ask(s, link_code::StartPeripherals);
  EXPECT_FALSE(world.Board.GreenLedFlashing());
}

}  // namespace
