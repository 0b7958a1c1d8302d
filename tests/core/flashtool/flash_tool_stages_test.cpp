#include "flashtool/flash_tool_stages.h"

#include <gtest/gtest.h>

#include "flash_fixture.h"
#include "station/report_failure.h"

namespace {

constexpr const char* kDownloadFailed =
    "The Firmware could not be loaded onto the unit.\r\n\r\nCheck that leads are correctly "
    "plugged in, and then\r\n";

class FlashToolStagesTest : public ::testing::Test {
 protected:
  FlashFixture f;
  Station& s = f.s();

  // The reason of the one failure report so far.
  std::string Reason() const {
    if (f.view.FailureReports.size() != 1)
      return "<" + std::to_string(f.view.FailureReports.size()) + " reports>";
    const std::string& report = f.view.FailureReports[0];
    const std::string prefix = "Failure reason is: ";
    const std::string tag = "Write the failure reason on a reject tag and attach to the board";
    if (report.rfind(prefix, 0) != 0 || report.size() < prefix.size() + tag.size()) return report;
    return report.substr(prefix.size(), report.size() - prefix.size() - tag.size());
  }
  bool StartsWith(const std::string& text, const std::string& start) const {
    return text.rfind(start, 0) == 0;
  }
};

TEST_F(FlashToolStagesTest, StartWritesTheImageIntoTheDefaultSettingsFileWithoutAnIni) {
  EXPECT_TRUE(StartFlashTool(s));
  EXPECT_EQ(f.ini.Value("c:FLASHSimpleSettings.sfp", "SETTINGS", "FLASHFile"),
            FlashFixture::kImage);
  EXPECT_EQ(f.desktop.StartedPrograms,
            std::vector<std::string>{"C:\\FlashSimple\\FLASHSimple.exe"});
  EXPECT_EQ(s.FlashToolState, FlashToolStatus::Running);
  EXPECT_TRUE(f.view.FailureReports.empty());
}

TEST_F(FlashToolStagesTest, StartChangesOnlyTheSettingsFileTheIniNames) {
  f.ini.WriteString("c:\\Windows\\FLASHSimple.ini", "RECENTFILE", "RecentFile", "E:\\Jobs\\h8.sfp");
  f.ini.WriteString("c:FLASHSimpleSettings.sfp", "SETTINGS", "FLASHFile", "old.a37");
  StartFlashTool(s);
  EXPECT_EQ(f.ini.Value("E:\\Jobs\\h8.sfp", "SETTINGS", "FLASHFile"), FlashFixture::kImage);
  EXPECT_EQ(f.ini.Value("c:FLASHSimpleSettings.sfp", "SETTINGS", "FLASHFile"), "old.a37");
}

TEST_F(FlashToolStagesTest, LiteVariantIsRefusedAndNothingStarts) {
  s.ProductConfigs[1].IsLite = true;
  s.FlashToolState = FlashToolStatus::Programmed;
  EXPECT_TRUE(StartFlashTool(s));
  EXPECT_EQ(Reason(), "Can't program Dornick Lite\r\n");
  EXPECT_TRUE(f.desktop.StartedPrograms.empty());
  EXPECT_EQ(f.ini.Writes, 0);
  EXPECT_EQ(s.FlashToolState, FlashToolStatus::Programmed);
}

TEST_F(FlashToolStagesTest, UnwritableSettingsFileFailsTheBoardInsteadOfStartingTheTool) {
  f.ini.WriteString("c:FLASHSimpleSettings.sfp", "SETTINGS", "FLASHFile", "previous.a37");
  f.ini.ReadOnly.insert("c:FLASHSimpleSettings.sfp");
  EXPECT_TRUE(StartFlashTool(s));
  EXPECT_EQ(Reason(),
            "The FLASHSimple settings file could not be written:\r\nc:FLASHSimpleSettings.sfp\r\n");
  EXPECT_TRUE(f.desktop.StartedPrograms.empty());
  EXPECT_EQ(s.FlashToolState, FlashToolStatus::NotStarted);
  EXPECT_EQ(f.ini.Value("c:FLASHSimpleSettings.sfp", "SETTINGS", "FLASHFile"), "previous.a37");
}

TEST_F(FlashToolStagesTest, StartClearsTheOutcomeOfTheLastRun) {
  s.FlashOutcome = FlashToolStatus::Programmed;
  StartFlashTool(s);
  EXPECT_EQ(s.FlashOutcome, FlashToolStatus::NotStarted);
}

TEST_F(FlashToolStagesTest, WaitFollowsTheToolState) {
  s.FlashToolState = FlashToolStatus::Running;
  EXPECT_FALSE(WaitForFlashTool(s));
  s.FlashToolState = FlashToolStatus::Programmed;
  EXPECT_TRUE(WaitForFlashTool(s));
  EXPECT_TRUE(f.view.FailureReports.empty());
  s.FlashToolState = FlashToolStatus::Failed;
  EXPECT_TRUE(WaitForFlashTool(s));
  EXPECT_EQ(Reason(), kDownloadFailed);
}

TEST_F(FlashToolStagesTest, WaitFailsARunWhoseResultTheStationDidNotSee) {
  s.FlashToolState = FlashToolStatus::NotStarted;
  EXPECT_TRUE(WaitForFlashTool(s));
  EXPECT_TRUE(StartsWith(Reason(),
                         "The FLASHSimple program closed without the station seeing its result."));
}

// The new-board sequence through the two flash rows.
class FlashToolSequenceTest : public FlashToolStagesTest {
 protected:
  // Program clicked; runs ticks until the run leaves the flash rows.
  void RunBoard(int maxTicks = 60) {
    NewButtonClick(s);
    for (int i = 0; i < maxTicks; ++i) {
      f.Run();
      if (s.CurrentStage != &NewBoardSequence[1] && s.CurrentStage != &NewBoardSequence[2]) return;
    }
  }

  // A board failed by the operator while its tool is downloading: the tool
  // is left open on the welcome row.
  void AbandonDuringTheDownload() {
    f.tool.script.programTicks = 100;
    NewButtonClick(s);
    f.Run(5);
    ASSERT_EQ(s.FlashStep, FlashAutomationStep::TerminateReads);
    FailButtonClick(s);
    f.Run();
    ASSERT_TRUE(f.tool.Running());
    f.view.FailureReports.clear();
  }
};

TEST_F(FlashToolSequenceTest, GoodDownloadMovesOnToTheManualRow) {
  RunBoard();
  EXPECT_EQ(s.CurrentStage, &NewBoardSequence[3]);
  EXPECT_TRUE(f.view.NextEnabled);
  EXPECT_TRUE(f.view.FailureReports.empty());
  EXPECT_EQ(f.tool.ImageProgrammed, FlashFixture::kImage);
  EXPECT_FALSE(f.tool.Running());
  EXPECT_EQ(s.FlashToolState, FlashToolStatus::Programmed);
}

TEST_F(FlashToolSequenceTest, DownloadWithErrorsFailsTheBoard) {
  f.tool.script.errors = true;
  RunBoard();
  EXPECT_EQ(s.CurrentStage, &NewBoardSequence[0]);
  EXPECT_EQ(Reason(), kDownloadFailed);
  EXPECT_FALSE(f.tool.Running());
}

TEST_F(FlashToolSequenceTest, MissingImageEndsInTheErrorWindow) {
  s.ProductConfigs[1].FirmwarePath = "";
  RunBoard();
  EXPECT_EQ(Reason(), kDownloadFailed);
  EXPECT_EQ(f.tool.Downloads, 0);
}

// The tool's result window answered by the operator's stray key after the
// station saw it and before it pressed the button: the window the station
// saw is the verdict, on a first run and after a run of the other kind.
TEST_F(FlashToolSequenceTest, ResultWindowAnsweredByAStrayKeyKeepsItsVerdict) {
  struct Case {
    bool errors;
    bool passes;
  };
  for (const Case c : {Case{false, true}, Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.errors ? "errors" : "good download");
    EngineStart(s);
    f.view.FailureReports.clear();
    f.tool.script.errors = c.errors;
    f.tool.script.programTicks = 2;
    NewButtonClick(s);
    for (int i = 0;
         i < 60 && s.CurrentStage != &NewBoardSequence[3] && f.view.FailureReports.empty(); ++i) {
      // Seen at step 3, gone before step 4 or 5 could press its button.
      if (s.FlashStep == FlashAutomationStep::AnswerFinal ||
          s.FlashStep == FlashAutomationStep::CloseError)
        f.desktop.Destroy(f.tool.ResultWindow);
      f.Run();
    }
    EXPECT_FALSE(f.tool.Running());
    if (c.passes) {
      EXPECT_EQ(s.CurrentStage, &NewBoardSequence[3]);
      EXPECT_TRUE(f.view.FailureReports.empty());
    } else {
      EXPECT_EQ(Reason(), kDownloadFailed);
    }
  }
}

TEST_F(FlashToolSequenceTest, ToolThatNeverAppearsWaitsForTheOperator) {
  f.desktop.OnStartProgram = nullptr;
  NewButtonClick(s);
  f.Run(200);
  EXPECT_EQ(s.CurrentStage, &NewBoardSequence[2]);
  EXPECT_FALSE(f.view.NextEnabled);
  FailButtonClick(s);
  f.Run();
  EXPECT_EQ(s.CurrentStage, &NewBoardSequence[0]);
  EXPECT_EQ(s.FlashToolState, FlashToolStatus::Running);
}

// A run the operator abandoned goes on being stepped on the welcome row
// and between boards until the tool has finished and closed.
TEST_F(FlashToolSequenceTest, AbandonedRunIsCompletedBetweenBoards) {
  f.tool.script.programTicks = 10;
  NewButtonClick(s);
  f.Run(5);
  ASSERT_EQ(s.FlashStep, FlashAutomationStep::TerminateReads);
  FailButtonClick(s);
  f.Run();
  ASSERT_EQ(s.CurrentStage, &NewBoardSequence[0]);
  f.Run(30);
  EXPECT_EQ(s.FlashToolState, FlashToolStatus::Programmed);
  EXPECT_EQ(s.FlashStep, FlashAutomationStep::FindTool);
  EXPECT_FALSE(f.tool.Running());
  f.view.FailureReports.clear();
  RunBoard();
  EXPECT_EQ(s.CurrentStage, &NewBoardSequence[3]);
  EXPECT_EQ(f.tool.Starts, 2);
}

// The next board started while the earlier run's tool is still open: the
// station closes that tool itself and then programs this board with a tool
// of its own. The board is not failed for the leftover, nor is anyone asked.
TEST_F(FlashToolSequenceTest, LeftoverToolIsClosedAndTheNextBoardProgrammed) {
  ASSERT_NO_FATAL_FAILURE(AbandonDuringTheDownload());
  f.tool.script.programTicks = 2;
  RunBoard();
  EXPECT_TRUE(f.view.FailureReports.empty());
  EXPECT_TRUE(f.view.Boxes.empty());
  EXPECT_EQ(s.CurrentStage, &NewBoardSequence[3]);
  EXPECT_EQ(f.desktop.Closes.front(), "FLASHSimple 2.10");
  EXPECT_EQ(f.tool.Starts, 2);
  EXPECT_EQ(f.tool.Downloads, 2);
}

// A leftover tool that does not answer: after a bounded wait the operator is
// asked to close it, the board waits meanwhile, and once the tool has gone
// the board is programmed.
TEST_F(FlashToolSequenceTest, LeftoverToolThatWillNotCloseIsLeftToTheOperator) {
  ASSERT_NO_FATAL_FAILURE(AbandonDuringTheDownload());
  f.tool.SetResponding(false);
  NewButtonClick(s);
  // The wait is counted in ticks of the action timer, whatever each takes:
  // a tool that does not answer makes every tick slow (here 170 ms of the
  // station's clock each), and the operator is asked on the 51st tick of
  // the row, after 50 ticks of 100 ms.
  int ticks = 0;
  for (; ticks < 200 && f.view.Boxes.empty(); ++ticks) {
    f.clock.NowMs += 170;
    f.Run();
  }
  EXPECT_EQ(ticks, 1 + 51);  // the tick that reaches the row, then the row's
  ASSERT_EQ(f.view.Boxes.size(), 1u);
  EXPECT_EQ(f.view.Boxes[0].text,
            "The FLASHSimple program of the previous board does not close.\r\nPlease close it; the "
            "station starts it again for this board once it has gone.");
  EXPECT_EQ(f.view.Boxes[0].caption, "Error");
  EXPECT_EQ(f.view.Boxes[0].buttons, MessageButtons::Ok);
  EXPECT_TRUE(f.view.ActionTimerEnabled);
  EXPECT_TRUE(f.view.FailureReports.empty());
  EXPECT_EQ(s.CurrentStage, &NewBoardSequence[1]);
  EXPECT_EQ(f.tool.Starts, 1);
  // Still there after another wait: asked again, not failed.
  f.Run(50);
  EXPECT_EQ(f.view.Boxes.size(), 2u);
  EXPECT_TRUE(f.view.FailureReports.empty());
  f.tool.SetResponding(true);  // the operator ends it; it goes at the next close
  f.tool.script.programTicks = 2;
  for (int i = 0; i < 60 && s.CurrentStage != &NewBoardSequence[3]; ++i) f.Run();
  EXPECT_EQ(s.CurrentStage, &NewBoardSequence[3]);
  EXPECT_TRUE(f.view.FailureReports.empty());
  EXPECT_EQ(f.tool.Starts, 2);
  EXPECT_EQ(f.tool.Downloads, 2);
}

// A tool someone opened by hand is closed the same way before the station
// starts its own: two copies would leave the automation driving either.
TEST_F(FlashToolSequenceTest, ToolOpenedByHandIsClosedBeforeTheLaunch) {
  f.tool.Start();
  RunBoard();
  EXPECT_EQ(s.CurrentStage, &NewBoardSequence[3]);
  EXPECT_TRUE(f.view.FailureReports.empty());
  EXPECT_EQ(f.desktop.Closes.front(), "FLASHSimple 2.10");
  EXPECT_EQ(f.tool.Starts, 2);
  EXPECT_EQ(f.tool.Downloads, 1);
}

// The operator closed the tool of an abandoned run: the next board's run
// starts from the beginning instead of waiting for windows of a tool that
// has gone.
TEST_F(FlashToolSequenceTest, NextBoardStartsAfreshOnceTheEarlierToolHasGone) {
  f.tool.script.programTicks = 100;
  NewButtonClick(s);
  f.Run(5);
  FailButtonClick(s);
  f.desktop.Close(f.tool.MainWindow);  // the operator ends the tool
  f.Run(3);
  ASSERT_EQ(s.FlashStep, FlashAutomationStep::AwaitResult);
  f.view.FailureReports.clear();
  f.tool.script.programTicks = 2;
  RunBoard();
  EXPECT_TRUE(f.view.FailureReports.empty());
  EXPECT_EQ(s.CurrentStage, &NewBoardSequence[3]);
  EXPECT_EQ(f.tool.Downloads, 2);
}

}  // namespace
