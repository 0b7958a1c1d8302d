// The Linux window automation driving the stand-in flash tool for real,
// against the tool's windows on the accessibility bus (the cases are
// shared with the Win32 automation: support/flash_tool_run_cases.h).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <string>

#include "platform/linux/atspi_window_automation.h"
#include "support/flash_tool_run_cases.h"

namespace {

class AtspiDesktop {
 public:
  WindowAutomation& Automation() { return windows_; }
  std::string Unavailable() { return windows_.Available() ? "" : "no accessibility bus"; }
  const char* ProgramPath() const { return FLASHSIM_PATH; }

  // The tool's process has ended and been collected.
  bool ToolGone() { return windows_.Starter().Children().empty(); }

  void EndTools() {
    for (pid_t child : windows_.Starter().Children()) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
  }

 private:
  AtspiWindowAutomation windows_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Atspi, FlashToolRun, AtspiDesktop);

}  // namespace
