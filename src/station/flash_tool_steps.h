// The flash tool's state (src/flashtool/): Station::FlashToolState and
// Station::FlashOutcome, owned by StartFlashTool, WaitForFlashTool and the
// automation StepFlashTool; Station::FlashStep, the automation's own step.
// They outlive a board run on purpose: a tool left open by an abandoned
// run goes on being stepped until it has closed, and the next launch
// waits for that.
#pragma once

#include <cstdint>

// FlashToolState: what the tool is doing. FlashOutcome holds NotStarted
// ("none seen"), Programmed or Failed until the tool has closed.
enum class FlashToolStatus : uint8_t {
  NotStarted = 0,
  Running = 1,     // StepFlashTool runs each tick
  Programmed = 2,  // the final message showed
  Failed = 3,      // the error window showed
};

// FlashStep: the automation's step; what each does is written in
// flashtool/step_flash_tool.cpp.
enum class FlashAutomationStep : uint8_t {
  FindTool,
  PressProgram,
  TerminateReads,
  AwaitResult,
  AnswerFinal,
  CloseError,
  CloseTool,
};
