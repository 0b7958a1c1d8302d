#include "sequence/engine.h"

#include <gtest/gtest.h>

#include "serial/serial_stage.h"
#include "stages/manual_switch_check.h"
#include "stages/start_and_test_board.h"
#include "station/report_failure.h"
#include "support/station_fixture.h"

namespace {

// A small table stands in for a stage: records the StageElapsedMs each
// call sees and finishes after a set number of calls.
struct Probe {
  static inline std::vector<int> seen;
  static inline int finishOnCall = 0;
  static inline bool failOnCall = false;
  static StageResult Action(Station& s) {
    seen.push_back(s.StageElapsedMs);
    if (static_cast<int>(seen.size()) == finishOnCall) {
      if (failOnCall) return ReportFailure(s, "probe failed\r\n");
      return StageResult::Done();
    }
    return StageResult::Wait();
  }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Probe::seen.clear();
    Probe::finishOnCall = 0;
    Probe::failOnCall = false;
    f.Make();
  }
  Station& s() { return *f.station; }
  StationFixture f;
};

TEST_F(EngineTest, StartsOnNewBoardWelcomeAndWaits) {
  EXPECT_EQ(f.view.Comment, "Start the programming && test of a New Dornick Board");
  EXPECT_EQ(LabelText(f.view.Comment), "Start the programming & test of a New Dornick Board");
  f.Tick(50);
  EXPECT_EQ(s().CurrentStage, &NewBoardSequence[0]);
  EXPECT_EQ(s().StageElapsedMs, 5000);
}

TEST_F(EngineTest, ProgramWithoutConfigurationOnlyAnswers) {
  NewButtonClick(s());
  ASSERT_EQ(f.view.Boxes.size(), 1u);
  EXPECT_EQ(f.view.Boxes[0].text, "Valid configuration not chosen");
  EXPECT_EQ(f.view.Boxes[0].caption, "Error");
  f.Tick();
  EXPECT_EQ(s().CurrentStage, &NewBoardSequence[0]);
  EXPECT_TRUE(f.view.RunButtonsVisible);
}

TEST_F(EngineTest, TestSwitchesTablesThenStartsRetestRun) {
  RetestButtonClick(s());
  f.Tick();
  EXPECT_EQ(s().CurrentStage, &RetestSequence[0]);
  EXPECT_EQ(f.view.Comment, "Testing an already programmed (or repaired) Dornick Board");
  EXPECT_EQ(f.view.Focused, MainButton::RetestButton);
  s().SelectedConfig = 1;
  RetestButtonClick(s());
  EXPECT_FALSE(f.view.RunButtonsVisible);
  EXPECT_EQ(f.view.SerNoHint, "Serial number for card");
  EXPECT_EQ(s().Run.Board.CardSerialNumber, kSerialNotReported);
  f.Tick();
  EXPECT_EQ(s().CurrentStage, &RetestSequence[1]);
  EXPECT_EQ(f.view.Comment, "Program the USB Interface");
  EXPECT_FALSE(f.view.NextEnabled);
}

TEST_F(EngineTest, ActionSeesElapsedTimeFromZeroAndNextRowStartsAtZero) {
  static const StageEntry table[] = {
      {"idle", "", IdleStage},
      {"probe", "", Probe::Action},
      {"manual", "wait", nullptr},
  };
  Probe::finishOnCall = 4;
  s().CurrentStage = &table[0];
  s().LastStage = &table[2];
  s().NextPressed = 1;
  f.Tick();  // leaves row 0
  f.Tick(4);
  EXPECT_EQ(Probe::seen, (std::vector<int>{0, 100, 200, 300}));
  EXPECT_EQ(s().CurrentStage, &table[2]);
  EXPECT_EQ(s().StageElapsedMs, 0);
  EXPECT_TRUE(f.view.NextEnabled);
  EXPECT_EQ(f.view.Focused, MainButton::NextButton);
  f.Tick(30);  // a row without action waits for Next however long it takes
  EXPECT_EQ(s().CurrentStage, &table[2]);
  EXPECT_EQ(s().StageElapsedMs, 3000);
}

TEST_F(EngineTest, FailureMidSequenceSkipsToFirstRow) {
  static const StageEntry table[] = {
      {"idle", "welcome", IdleStage},
      {"probe", "", Probe::Action},
      {"never", "", Probe::Action},
      {nullptr, "last", nullptr},
  };
  Probe::finishOnCall = 2;
  Probe::failOnCall = true;
  s().CurrentStage = &table[1];
  s().LastStage = &table[3];
  f.view.RunButtonsVisible = false;
  f.Tick(2);
  ASSERT_EQ(f.view.FailureReports.size(), 1u);
  EXPECT_EQ(f.view.FailureReports[0],
            "Failure reason is: probe failed\r\n"
            "Write the failure reason on a reject tag and attach to the board");
  EXPECT_FALSE(f.view.TimerEnabledDuringFailure);
  EXPECT_TRUE(f.view.ActionTimerEnabled);
  EXPECT_FALSE(f.view.ProgressRed);
  // The failing tick moved past the end: row 0 of the active (new-board) table.
  EXPECT_EQ(s().CurrentStage, &NewBoardSequence[0]);
  EXPECT_EQ(Probe::seen.size(), 2u);
  EXPECT_TRUE(f.view.RunButtonsVisible);
  EXPECT_EQ(f.view.SerNoCaption, "Auto");
  EXPECT_EQ(f.view.SerNoColor, colors::MoneyGreen);
  EXPECT_EQ(f.view.SerNoHint, "Serial number for next card");
}

TEST_F(EngineTest, FailedOnWelcomeRowReturnsToWelcome) {
  FailButtonClick(s());
  EXPECT_EQ(f.view.FailureReports.size(), 1u);
  f.Tick();
  EXPECT_EQ(s().CurrentStage, &NewBoardSequence[0]);
  EXPECT_EQ(f.view.Comment, "Start the programming && test of a New Dornick Board");
}

// A click on Failed between ticks ends the run there and then, not at the
// next tick: the last row is current with Next taken, and the tick after it
// shows the welcome row.
TEST_F(EngineTest, FailedBetweenTicksEndsTheRunAtOnce) {
  s().CurrentStage = &NewBoardSequence[6];
  FailButtonClick(s());
  EXPECT_EQ(s().CurrentStage, &NewBoardSequence[kNewBoardRows - 1]);
  EXPECT_EQ(s().NextPressed, 1);
  EXPECT_FALSE(EngineIdle(s()));
  f.Tick();
  EXPECT_EQ(s().CurrentStage, &NewBoardSequence[0]);
  EXPECT_TRUE(EngineIdle(s()));
}

// Whatever step the last run left a stage on (a failure leaves them part
// way), a new run starts each stage at its first step. A table switch is no
// run and leaves them.
TEST_F(EngineTest, ARunStartsEveryStageAtItsFirstStep) {
  s().SelectedConfig = 1;
  for (auto click : {NewButtonClick, RetestButtonClick}) {
    s().Run.Units.Of<StartAndTestState>().Step = StartTestStep::AskedDetails;
    s().Run.Units.Of<SwitchCheckState>().Step = SwitchCheckStep::Awaiting2;
    s().Run.Units.Of<SerialStageState>().Step = SerialStageStep::AwaitingCard;
    if (click == RetestButtonClick) {
      click(s());
      f.Tick();
      ASSERT_EQ(s().CurrentStage, &RetestSequence[0]);
      EXPECT_EQ(s().Run.Units.Of<SwitchCheckState>().Step, SwitchCheckStep::Awaiting2);
    }
    click(s());
    ASSERT_FALSE(f.view.RunButtonsVisible);  // the run has begun
    EXPECT_EQ(s().Run.Units.Of<StartAndTestState>().Step, StartTestStep::AwaitingSerial);
    EXPECT_EQ(s().Run.Units.Of<SwitchCheckState>().Step, SwitchCheckStep::NotAsked);
    EXPECT_EQ(s().Run.Units.Of<SerialStageState>().Step, SerialStageStep::NotAssigned);
    FailButtonClick(s());
    f.Tick();
  }
}

// The last board's self-test code belongs to that board: a Failed click
// between runs repeats its breakdown, but a new board that fails before its
// own self test (in the flash tool rows, say) is not charged with it.
TEST_F(EngineTest, ANewRunDoesNotCarryTheLastBoardsSelfTestCode) {
  s().SelectedConfig = 1;
  s().Run.Board.CardSelfTest = 0x80;
  FailButtonClick(s());
  EXPECT_NE(f.view.Progress.find("self test failure"), std::string::npos) << f.view.Progress;
  f.Tick();
  NewButtonClick(s());
  ASSERT_FALSE(f.view.RunButtonsVisible);  // the run has begun
  FailButtonClick(s());
  EXPECT_EQ(f.view.Progress.find("self test failure"), std::string::npos) << f.view.Progress;
}

TEST_F(EngineTest, LastRowShowsFinalStageTextAndNextHidesPassed) {
  s().Run.FinalStageText = "Kelpa board finished.";
  s().CurrentStage = &NewBoardSequence[12];
  ShowCurrentStage(s());
  EXPECT_EQ(f.view.Comment, "Kelpa board finished.");
  f.view.PassedVisible = true;
  NextButtonClick(s());
  f.Tick();
  EXPECT_FALSE(f.view.PassedVisible);
  EXPECT_EQ(s().CurrentStage, &NewBoardSequence[0]);
}

// The engine is idle only where its ticks can change nothing: on the welcome
// row with no click waiting and no flash tool to step.
TEST_F(EngineTest, IdleOnlyOnTheWelcomeRowWithNothingToTakeIn) {
  EXPECT_TRUE(EngineIdle(s()));
  EXPECT_FALSE(f.view.NextEnabled);  // Next starts disabled on the welcome row
  NextButtonClick(s());              // unreachable there; a click is ignored
  EXPECT_TRUE(EngineIdle(s()));
  RetestButtonClick(s());  // switches tables at the next tick
  EXPECT_FALSE(EngineIdle(s()));
  f.Tick();
  ASSERT_EQ(s().CurrentStage, &RetestSequence[0]);
  EXPECT_TRUE(EngineIdle(s()));
  s().FlashToolState = FlashToolStatus::Running;  // an abandoned download still to be stepped
  EXPECT_FALSE(EngineIdle(s()));
  s().FlashToolState = FlashToolStatus::Programmed;
  s().CurrentStage = &RetestSequence[3];
  EXPECT_FALSE(EngineIdle(s()));
  NextButtonClick(s());  // no Next on a row with an action
  EXPECT_EQ(s().NextPressed, 0);
}

struct SelfTestCase {
  int32_t code;
  const char* expected;
};

class FailureTextTest : public ::testing::TestWithParam<SelfTestCase> {};

TEST_P(FailureTextTest, AppendsBreakdownForFailedSelfTest) {
  EXPECT_EQ(FailureReportText("why\r\n", GetParam().code), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, FailureTextTest,
    ::testing::Values(
        SelfTestCase{0, "Failure reason is: why\r\n"},
        SelfTestCase{1, "Failure reason is: why\r\n"},
        SelfTestCase{0x201,
                     "Failure reason is: why\r\nKelpa board internal self test failure\r\n"
                     "  Code 201 returned\r\n  - Program Checksum fail\r\n"},
        SelfTestCase{0x400,
                     "Failure reason is: why\r\nKelpa board internal self test failure\r\n"
                     "  Code 400 returned\r\n"},
        SelfTestCase{6,
                     "Failure reason is: why\r\nKelpa board internal self test failure\r\n"
                     "  Code 6 returned\r\n  - Memory fail\r\n  - Leds & switches fail\r\n"},
        SelfTestCase{-1,
                     "Failure reason is: why\r\nKelpa board internal self test failure\r\n"
                     "  Code ffffffff returned\r\n  - Memory fail\r\n  - Leds & switches fail\r\n"
                     "  - MDB interface fail\r\n  - ccTalk interface fail\r\n"
                     "  - RS232 interface fail\r\n  - ?????\r\n  - e2prom fail\r\n"
                     "  - Power fail\r\n  - Program Checksum fail\r\n"}));

}  // namespace
