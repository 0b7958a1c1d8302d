// The flash tool automation: one step per action-timer tick, each looking
// for the windows of the current step (FlashStep) and acting at most once.
//
//   FindTool        waiting for the tool's main window
//   PressProgram    pressing "FLASH program" until the progress window opens
//   TerminateReads  pressing "Terminate" while the progress window shows a
//                   "Read..." text
//   AwaitResult     waiting for the error window or the final message; the
//                   one that shows is the outcome
//   AnswerFinal     pressing "OK" in the final message until it goes
//   CloseError      pressing "Close" in the error window until it goes
//   CloseTool       closing the tool until its main window has gone; then
//                   the outcome goes to FlashToolState
#include "flashtool/step_flash_tool.h"

#include "flashtool/flash_tool_texts.h"
#include "flashtool/flash_tool_windows.h"
#include "station/station.h"

using namespace flash_texts;

void StepFlashTool(Station& s) {
  switch (s.FlashStep) {
    case FlashAutomationStep::FindTool:
      s.ToolWindow = FindWindowByText(s, kNoWindow, kMainWindow);
      if (s.ToolWindow == kNoWindow) return;
      s.FlashStep = FlashAutomationStep::PressProgram;
      s.FlashToolState = FlashToolStatus::Running;
      [[fallthrough]];  // the only step that goes on within the same tick
    case FlashAutomationStep::PressProgram:
      s.ProgressWindow = FindWindowByText(s, kNoWindow, kProgressWindow);
      if (s.ProgressWindow != kNoWindow) {
        s.FlashStep = FlashAutomationStep::TerminateReads;
      } else {
        ClickButton(s, s.ToolWindow, kProgramButton);
      }
      return;
    case FlashAutomationStep::TerminateReads:
      s.ProgressWindow = FindWindowByText(s, kNoWindow, kProgressWindow);
      if (s.ProgressWindow == kNoWindow) {
        s.FlashStep = FlashAutomationStep::AwaitResult;
      } else if (FindWindowByText(s, s.ProgressWindow, kReadText) != kNoWindow) {
        ClickButton(s, s.ProgressWindow, kTerminateButton);
      }
      return;
    case FlashAutomationStep::AwaitResult:
      // The window that shows is the tool's verdict, and the outcome is
      // taken from it here: the operator's keys reach the tool's windows
      // too, and a stray Space or Return may answer the window before the
      // station presses its button at the next tick. The error window wins
      // over a final message shown with it.
      s.MessageWindow = FindWindowByText(s, kNoWindow, kErrorWindow);
      if (s.MessageWindow != kNoWindow) {
        s.FlashStep = FlashAutomationStep::CloseError;
        s.FlashOutcome = FlashToolStatus::Failed;
        return;
      }
      s.MessageWindow = FindWindowByText(s, kNoWindow, kFinalMessage);
      if (s.MessageWindow != kNoWindow) {
        s.FlashStep = FlashAutomationStep::AnswerFinal;
        s.FlashOutcome = FlashToolStatus::Programmed;
      }
      return;
    case FlashAutomationStep::AnswerFinal:
      s.MessageWindow = FindWindowByText(s, kNoWindow, kFinalMessage);
      if (s.MessageWindow == kNoWindow) {
        s.FlashStep = FlashAutomationStep::CloseTool;
      } else {
        ClickButton(s, s.MessageWindow, kOkButton);
        s.FlashOutcome = FlashToolStatus::Programmed;
      }
      return;
    case FlashAutomationStep::CloseError:
      s.MessageWindow = FindWindowByText(s, kNoWindow, kErrorWindow);
      if (s.MessageWindow == kNoWindow) {
        s.FlashStep = FlashAutomationStep::CloseTool;
      } else {
        ClickButton(s, s.MessageWindow, kCloseButton);
        s.FlashOutcome = FlashToolStatus::Failed;
      }
      return;
    case FlashAutomationStep::CloseTool:
      s.ToolWindow = FindWindowByText(s, kNoWindow, kMainWindow);
      if (s.ToolWindow == kNoWindow) {
        s.FlashStep = FlashAutomationStep::FindTool;
        s.FlashToolState = s.FlashOutcome;
      } else {
        s.platform.windows->Close(s.ToolWindow);
      }
      return;
    default:
      return;
  }
}
