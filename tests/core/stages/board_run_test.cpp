#include <gtest/gtest.h>

#include "serial/serial_stage.h"
#include "stages/manual_switch_check.h"
#include "stages/start_and_test_board.h"
#include "support/serial_station_fixture.h"

namespace {

// The retest sequence from identification to the last row, as the USB
// chip stage would hand over a board.
class BoardRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Station& s = x.Make(SerialRecords(1, 123));
    x.f.board.Healthy();
    s.Run.Units.Of<StartAndTestState>().Step = StartTestStep::AwaitingSerial;
    s.Run.Units.Of<SwitchCheckState>().Step = SwitchCheckStep::NotAsked;
    s.Run.Units.Of<SerialStageState>().Step = SerialStageStep::NotAssigned;
    x.f.PlaceOnRetestRow(2);
  }
  // Steps until the run ends on the last row or in a failure; false when
  // it does neither.
  bool RunToTheEnd() {
    for (int i = 0; i < 500; ++i) {
      if (x.f.station->CurrentStage == &RetestSequence[kRetestRows - 1] || x.f.Failed())
        return true;
      x.f.Step();
    }
    return false;
  }
  SerialStationFixture x;
};

TEST_F(BoardRunTest, HealthyBlankBoardPassesWithANumberFromTheFile) {
  ASSERT_TRUE(RunToTheEnd());
  EXPECT_FALSE(x.f.Failed()) << x.f.FailureText();
  EXPECT_EQ(x.f.view.PassedShown, 1);
  EXPECT_EQ(x.f.view.Comment, "Kelpa board finished. S/W version 3.1.0.12.");
  EXPECT_EQ(x.FileBytes(), SerialRecords(1, 123) + SerialRecord(124, "DK-100", "14/12/26"));
  EXPECT_EQ(x.RegistryValue(), "000124");
  EXPECT_EQ(x.f.station->LinkActive, 0);
  EXPECT_EQ(x.f.port->TornBytes, 0);
}

TEST_F(BoardRunTest, FailedSelfTestRunsEveryTestButGetsNoNumber) {
  x.f.board.Answers[link_code::CardSelfTest] = 0x12;
  ASSERT_TRUE(RunToTheEnd());
  ASSERT_TRUE(x.f.Failed());
  EXPECT_NE(x.f.FailureText().find("  - Memory fail"), std::string::npos);
  EXPECT_EQ(x.f.station->Run.Board.LinkCheckExpected, 20500) << "the link test still ran";
  EXPECT_EQ(x.FileBytes(), SerialRecords(1, 123));
  EXPECT_EQ(x.f.view.PassedShown, 0);
}

}  // namespace
