/*
 * Checks the flash automation step by step, then in whole runs. A run goes from FindTool through
 * PressProgram, TerminateReads and AwaitResult to either AnswerFinal or CloseError, then
 * CloseTool, and ends back at FindTool with the verdict in FlashToolState. The first group puts
 * the station at one step, builds the windows by hand and calls StepFlashTool without the engine
 * or the scripted tool's clock. The second group lets SimFlashTool open and close the windows
 * itself, ticking it before each step.
 */
#include <gtest/gtest.h>

#include "flash_fixture.h"

namespace {

// The automation on hand-built windows: each test sets the step and the
// windows it needs and checks one rule of the steps table.
class StepFlashToolTest : public ::testing::Test {
 protected:
  // Puts each test in the middle of a run. FlashStep is left at its starting value, FindTool,
  // unless the test sets another.
  void SetUp() override { f.s().FlashToolState = FlashToolStatus::Running; }
  FlashFixture f;
  SimDesktop& d = f.desktop;
  // Must stay below f: s() dereferences the station that the fixture's constructor makes.
  Station& s = f.s();
};

TEST_F(StepFlashToolTest, WaitsForTheMainWindowThenPressesProgramInTheSameTick) {
  d.AddWindow("FLASHSimple");  // the final message's title, not the main window's
  f.Step(3);
  EXPECT_EQ(s.FlashStep, FlashAutomationStep::FindTool);
  WindowHandle main = d.AddWindow("FLASHSimple 2.10");
  d.AddChild(main, "FLASH program");
  f.Step();
  EXPECT_EQ(s.ToolWindow, main);
  EXPECT_EQ(s.FlashStep, FlashAutomationStep::PressProgram);
  EXPECT_EQ(s.FlashToolState, FlashToolStatus::Running);
  EXPECT_EQ(d.Clicks, std::vector<std::string>{"FLASH program"});
}

// A press may get lost, so it is repeated on each tick. The tick that finds the progress window
// moves on without pressing, which keeps the count at 4.
TEST_F(StepFlashToolTest, PressesProgramOnEveryTickUntilTheProgressWindowOpens) {
  s.FlashStep = FlashAutomationStep::PressProgram;
  s.ToolWindow = d.AddWindow("FLASHSimple 2.10");
  d.AddChild(s.ToolWindow, "FLASH program");
  f.Step(4);
  EXPECT_EQ(d.Clicks.size(), 4u);
  WindowHandle progress = d.AddWindow("FLASH PROGRESS");
  f.Step();
  EXPECT_EQ(s.FlashStep, FlashAutomationStep::TerminateReads);
  EXPECT_EQ(s.ProgressWindow, progress);
  EXPECT_EQ(d.Clicks.size(), 4u);
}

TEST_F(StepFlashToolTest, ProgressTitleWithMoreTextIsNotTheProgressWindow) {
  s.FlashStep = FlashAutomationStep::PressProgram;
  s.ToolWindow = d.AddWindow("FLASHSimple 2.10");
  // "FLASH Progress" has no star, so the whole title must match and the added "50%" rules this
  // window out.
  d.AddWindow("FLASH Progress 50%");
  f.Step(2);
  EXPECT_EQ(s.FlashStep, FlashAutomationStep::PressProgram);
}

// "Programming block 12" and "Verifying" don't match "Read*", but "READY" does, letter case being
// ignored. Each tick with such a text presses once more, and the step stays the same as long as
// the progress window is there.
TEST_F(StepFlashToolTest, PressesTerminateOnlyWhileAReadTextShows) {
  s.FlashStep = FlashAutomationStep::TerminateReads;
  WindowHandle progress = d.AddWindow("FLASH Progress");
  WindowHandle status = d.AddChild(progress, "Programming block 12");
  d.AddChild(progress, "Terminate");
  f.Step(3);
  EXPECT_TRUE(d.Clicks.empty());
  d.SetText(status, "READY");
  f.Step(2);
  EXPECT_EQ(d.Clicks, (std::vector<std::string>{"Terminate", "Terminate"}));
  d.SetText(status, "Verifying");
  f.Step();
  EXPECT_EQ(d.Clicks.size(), 2u);
  EXPECT_EQ(s.FlashStep, FlashAutomationStep::TerminateReads);
}

// Each tick here makes at most one move: the first sees the progress window, the second sees it
// gone, and the third finds the final message.
TEST_F(StepFlashToolTest, ProgressWindowGoneLeadsToWaitingForTheFinalWindowNextTick) {
  s.FlashStep = FlashAutomationStep::TerminateReads;
  WindowHandle progress = d.AddWindow("FLASH Progress");
  f.Step();
  d.Destroy(progress);
  d.AddWindow("FLASHSimple");  // already there, but seen only on the next tick
  f.Step();
  EXPECT_EQ(s.FlashStep, FlashAutomationStep::AwaitResult);
  f.Step();
  EXPECT_EQ(s.FlashStep, FlashAutomationStep::AnswerFinal);
}

TEST_F(StepFlashToolTest, WaitingForTheFinalWindowIgnoresTheMainWindow) {
  s.FlashStep = FlashAutomationStep::AwaitResult;
  d.AddWindow("FLASHSimple 2.10");
  f.Step(5);
  EXPECT_EQ(s.FlashStep, FlashAutomationStep::AwaitResult);
}

// Both result windows are open, and the error window must decide, or a failed download would pass
// the board. The first tick just picks the window. The next four press Close, see the window gone,
// close the main window, and see that gone too, which sets Failed. OK is never pressed.
TEST_F(StepFlashToolTest, ErrorWindowWinsOverTheFinalMessage) {
  s.FlashStep = FlashAutomationStep::AwaitResult;
  WindowHandle message = d.AddWindow("FLASHSimple");
  d.AddChild(message, "OK", [&] { d.Destroy(message); });
  WindowHandle errors = d.AddWindow("Operation messages");
  d.AddChild(errors, "Close", [&] { d.Destroy(errors); });
  WindowHandle main = d.AddWindow("FLASHSimple 2.10");
  f.Step();
  EXPECT_EQ(s.FlashStep, FlashAutomationStep::CloseError);
  EXPECT_EQ(s.MessageWindow, errors);
  f.Step(4);
  EXPECT_EQ(d.Clicks, std::vector<std::string>{"Close"});
  EXPECT_EQ(d.Closes, std::vector<std::string>{"FLASHSimple 2.10"});
  EXPECT_FALSE(d.Exists(main));
  EXPECT_EQ(s.FlashToolState, FlashToolStatus::Failed);
  EXPECT_EQ(s.FlashStep, FlashAutomationStep::FindTool);
}

TEST_F(StepFlashToolTest, PressesOkUntilTheFinalMessageGoes) {
  s.FlashStep = FlashAutomationStep::AnswerFinal;
  int presses = 0;
  WindowHandle message = d.AddWindow("FLASHSimple");
  d.AddChild(message, "OK", [&] {
    if (++presses == 3) d.Destroy(message);
  });
  f.Step(3);
  // The verdict is stored while the message is still showing, so it holds however the window goes
  // away. The third press removes the message, and it takes a fourth tick to notice that.
  EXPECT_EQ(s.FlashOutcome, FlashToolStatus::Programmed);
  EXPECT_EQ(s.FlashStep, FlashAutomationStep::AnswerFinal);
  f.Step();
  EXPECT_EQ(s.FlashStep, FlashAutomationStep::CloseTool);
}

TEST_F(StepFlashToolTest, ClosesTheToolOnEveryTickUntilItsMainWindowHasGone) {
  s.FlashStep = FlashAutomationStep::CloseTool;
  s.FlashOutcome = FlashToolStatus::Programmed;
  int closes = 0;
  // Declared before the window is added because the close handler captures it by reference and
  // needs the handle that AddWindow has yet to return.
  WindowHandle main = 0;
  main = d.AddWindow("FLASHSimple 2.10", [&] {
    if (++closes == 3) d.Destroy(main);
  });
  f.Step(2);
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(s.FlashToolState, FlashToolStatus::Running);
  f.Step();
  EXPECT_EQ(closes, 3);
  // The third close has removed the window, but the run counts as finished once a later tick finds
  // no main window. That tick copies FlashOutcome into FlashToolState.
  EXPECT_EQ(s.FlashToolState, FlashToolStatus::Running);
  f.Step();
  EXPECT_EQ(s.FlashStep, FlashAutomationStep::FindTool);
  EXPECT_EQ(s.FlashToolState, FlashToolStatus::Programmed);
}

TEST_F(StepFlashToolTest, UnknownStepDoesNothing) {
  s.FlashStep = static_cast<FlashAutomationStep>(7);
  WindowHandle main = d.AddWindow("FLASHSimple 2.10");
  d.AddChild(main, "FLASH program");
  f.Step(3);
  EXPECT_EQ(s.FlashStep, static_cast<FlashAutomationStep>(7));
  // No text was read, so the step did not even search for a window, though a main window with its
  // button was there to find.
  EXPECT_EQ(d.TextReads, 0);
  EXPECT_TRUE(d.Clicks.empty());
}

// A busy tool's progress window has not gone: the station stays at step 2,
// pressing nothing, until the tool answers again.
TEST_F(StepFlashToolTest, ProgressWindowOfAToolThatStopsRespondingIsStillThere) {
  s.FlashStep = FlashAutomationStep::TerminateReads;
  WindowHandle progress = d.AddWindow("FLASH Progress");
  d.AddChild(progress, "Ready");
  d.AddChild(progress, "Terminate");
  // The title can still be found but the children can't be searched. Taking that for a closed
  // window would move the station to AwaitResult in the middle of a download.
  d.SetResponding(progress, false);
  f.Step(5);
  EXPECT_EQ(s.FlashStep, FlashAutomationStep::TerminateReads);
  EXPECT_TRUE(d.Clicks.empty());
  d.SetResponding(progress, true);
  f.Step();
  EXPECT_EQ(d.Clicks, std::vector<std::string>{"Terminate"});
}

TEST_F(StepFlashToolTest, ToolThatStopsRespondingGetsNothingThrough) {
  s.FlashStep = FlashAutomationStep::PressProgram;
  s.ToolWindow = d.AddWindow("FLASHSimple 2.10");
  d.AddChild(s.ToolWindow, "FLASH program");
  d.SetResponding(s.ToolWindow, false);
  f.Step(5);
  EXPECT_TRUE(d.Clicks.empty());
  // Shows that the station did try to reach the tool, so the empty click list is not due to idle
  // ticks.
  EXPECT_GT(d.UnansweredCalls, 0);
  EXPECT_EQ(s.FlashStep, FlashAutomationStep::PressProgram);
  d.SetResponding(s.ToolWindow, true);
  f.Step();
  EXPECT_EQ(d.Clicks, std::vector<std::string>{"FLASH program"});
}

// Whole runs against the scripted tool.
TEST(FlashToolRunTest, GoodDownloadEndsWithSuccessAndTheToolClosed) {
  FlashFixture f;
  // Written by hand because this test skips StartFlashTool, which otherwise puts the image into
  // the settings file. Without an image the tool would end in its error window.
  f.ini.WriteString(f.paths.DefaultSettingsPath, "SETTINGS", "FLASHFile", FlashFixture::kImage);
  f.s().FlashToolState = FlashToolStatus::Running;
  f.tool.Start();
  // The limit of 30 turns a stuck run into a failed check instead of an endless loop.
  for (int i = 0; i < 30 && f.s().FlashToolState == FlashToolStatus::Running; ++i) {
    f.tool.Tick();
    f.Step();
  }
  EXPECT_EQ(f.s().FlashToolState, FlashToolStatus::Programmed);
  EXPECT_EQ(f.s().FlashStep, FlashAutomationStep::FindTool);
  EXPECT_FALSE(f.tool.Running());
  EXPECT_EQ(f.tool.Downloads, 1);
  EXPECT_EQ(f.desktop.Clicks.front(), "FLASH program");
  // Closing the main window is recorded in Closes, not in Clicks, so OK stays the last click.
  EXPECT_EQ(f.desktop.Clicks.back(), "OK");
}

TEST(FlashToolRunTest, DownloadWithErrorsEndsWithFailure) {
  FlashFixture f;
  f.tool.script.errors = true;
  // The image is set here too, so that the failure comes from the scripted errors and not from a
  // missing file.
  f.ini.WriteString(f.paths.DefaultSettingsPath, "SETTINGS", "FLASHFile", FlashFixture::kImage);
  f.s().FlashToolState = FlashToolStatus::Running;
  f.tool.Start();
  for (int i = 0; i < 30 && f.s().FlashToolState == FlashToolStatus::Running; ++i) {
    f.tool.Tick();
    f.Step();
  }
  EXPECT_EQ(f.s().FlashToolState, FlashToolStatus::Failed);
  EXPECT_FALSE(f.tool.Running());
  EXPECT_EQ(f.desktop.Clicks.back(), "Close");
}

}  // namespace
