// The flash tool automation: one step per action-timer tick, each looking
// for the windows of the current step and acting at most once.
//
//   0 waiting for the tool's main window
//   1 pressing "FLASH program" until the progress window opens
//   2 pressing "Terminate" while the progress window shows a "Read..." text
//   3 waiting for the error window or the final message; the one that
//     shows is the outcome
//   4 pressing "OK" in the final message until it goes
//   5 pressing "Close" in the error window until it goes
//   6 closing the tool until its main window has gone; then the outcome
//     goes to FlashToolState
#include "flashtool/step_flash_tool.h"

#include "flashtool/flash_tool_texts.h"
#include "flashtool/flash_tool_windows.h"
#include "station/station.h"

using namespace flash_texts;

void StepFlashTool(Station& s) {
  switch (s.FlashStep) {
    case Station::kFlashFindTool:
      s.ToolWindow = FindWindowByText(s, kNoWindow, kMainWindow);
      if (s.ToolWindow == kNoWindow) return;
      s.FlashStep = Station::kFlashPressProgram;
      s.FlashToolState = Station::kToolRunning;
      [[fallthrough]];  // the only step that goes on within the same tick
    case Station::kFlashPressProgram:
      s.ProgressWindow = FindWindowByText(s, kNoWindow, kProgressWindow);
      if (s.ProgressWindow != kNoWindow) {
        s.FlashStep = Station::kFlashTerminateReads;
      } else {
        ClickButton(s, s.ToolWindow, kProgramButton);
      }
      return;
    case Station::kFlashTerminateReads:
      s.ProgressWindow = FindWindowByText(s, kNoWindow, kProgressWindow);
      if (s.ProgressWindow == kNoWindow) {
        s.FlashStep = Station::kFlashAwaitResult;
      } else if (FindWindowByText(s, s.ProgressWindow, kReadText) != kNoWindow) {
        ClickButton(s, s.ProgressWindow, kTerminateButton);
      }
      return;
    case Station::kFlashAwaitResult:
      // The window that shows is the tool's verdict, and the outcome is
      // taken from it here: the operator's keys reach the tool's windows
      // too, and a stray Space or Return may answer the window before the
      // station presses its button at the next tick. The error window wins
      // over a final message shown with it.
      s.MessageWindow = FindWindowByText(s, kNoWindow, kErrorWindow);
      if (s.MessageWindow != kNoWindow) {
        s.FlashStep = Station::kFlashCloseError;
        s.FlashOutcome = Station::kToolFailed;
        return;
      }
      s.MessageWindow = FindWindowByText(s, kNoWindow, kFinalMessage);
      if (s.MessageWindow != kNoWindow) {
        s.FlashStep = Station::kFlashAnswerFinal;
        s.FlashOutcome = Station::kToolProgrammed;
      }
      return;
    case Station::kFlashAnswerFinal:
      s.MessageWindow = FindWindowByText(s, kNoWindow, kFinalMessage);
      if (s.MessageWindow == kNoWindow) {
        s.FlashStep = Station::kFlashCloseTool;
      } else {
        ClickButton(s, s.MessageWindow, kOkButton);
        s.FlashOutcome = Station::kToolProgrammed;
      }
      return;
    case Station::kFlashCloseError:
      s.MessageWindow = FindWindowByText(s, kNoWindow, kErrorWindow);
      if (s.MessageWindow == kNoWindow) {
        s.FlashStep = Station::kFlashCloseTool;
      } else {
        ClickButton(s, s.MessageWindow, kCloseButton);
        s.FlashOutcome = Station::kToolFailed;
      }
      return;
    case Station::kFlashCloseTool:
      s.ToolWindow = FindWindowByText(s, kNoWindow, kMainWindow);
      if (s.ToolWindow == kNoWindow) {
        s.FlashStep = Station::kFlashFindTool;
        s.FlashToolState = s.FlashOutcome;
      } else {
        s.platform.windows->Close(s.ToolWindow);
      }
      return;
    default:
      return;
  }
}
