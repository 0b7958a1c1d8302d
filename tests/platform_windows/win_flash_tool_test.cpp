// The Win32 window automation driving the Win32 stand-in flash tool, a
// separate program (the cases are shared with the Linux automation:
// support/flash_tool_run_cases.h).
#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "platform/windows/win_window_automation.h"
#include "support/flash_tool_run_cases.h"

namespace {

// The processes of the top-level windows whose title begins with
// "FLASHSimple " (the stand-in's main window).
std::vector<DWORD> ToolProcesses() {
  std::vector<DWORD> found;
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        // The title as the system keeps it: no message to a hung tool.
        wchar_t title[64] = {};
        InternalGetWindowText(window, title, 64);
        if (std::wcsncmp(title, L"FLASHSimple ", 12) == 0) {
          DWORD pid = 0;
          GetWindowThreadProcessId(window, &pid);
          reinterpret_cast<std::vector<DWORD>*>(param)->push_back(pid);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

class Win32Desktop {
 public:
  WindowAutomation& Automation() { return windows_; }
  std::string Unavailable() { return ""; }
  const char* ProgramPath() const { return FLASHSIM_WIN32_PATH; }

  // No stand-in tool window is left on the desktop.
  bool ToolGone() { return ToolProcesses().empty(); }

  void EndTools() {
    for (DWORD pid : ToolProcesses()) {
      if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 10000);
        CloseHandle(process);
      }
    }
  }

 private:
  WinWindowAutomation windows_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, FlashToolRun, Win32Desktop);

}  // namespace
