#include "platform/windows/win_window_automation.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/utf8.h"

namespace {
HWND AsHwnd(WindowHandle h) { return reinterpret_cast<HWND>(h); }

BOOL CALLBACK VisitWindow(HWND hwnd, LPARAM param) {
  const auto& visit = *reinterpret_cast<const WindowAutomation::Visitor*>(param);
  return visit(reinterpret_cast<WindowHandle>(hwnd)) ? TRUE : FALSE;
}

DWORD ProcessOf(WindowHandle window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(AsHwnd(window), &pid);
  return pid;
}
}  // namespace

void WinWindowAutomation::EnumTopLevel(const Visitor& visit) {
  EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&visit));
}

void WinWindowAutomation::EnumDescendants(WindowHandle parent, const Visitor& visit) {
  // Without a parent EnumChildWindows would list the top-level windows.
  if (parent == kNoWindow || !IsWindow(AsHwnd(parent))) return;
  EnumChildWindows(AsHwnd(parent), VisitWindow, reinterpret_cast<LPARAM>(&visit));
}

bool WinWindowAutomation::Send(WindowHandle window, unsigned message, uintptr_t wParam,
                               intptr_t lParam, uintptr_t* result) {
  const DWORD pid = ProcessOf(window);
  if (pid == 0 || hung_.Skip(pid)) return false;
  DWORD_PTR answer = 0;
  // SMTO_BLOCK: no messages of our own windows are handled while waiting,
  // so nothing of the station runs inside a tick that is waiting here.
  LRESULT sent = SendMessageTimeoutA(AsHwnd(window), message, static_cast<WPARAM>(wParam),
                                     static_cast<LPARAM>(lParam), SMTO_BLOCK | SMTO_ABORTIFHUNG,
                                     kMessageTimeoutMs, &answer);
  if (sent == 0) {
    // A click may legitimately keep the other program busy past the limit
    // (a modal window opened by the button); only an unanswered text
    // request marks the program as not responding.
    if (message == WM_GETTEXT) hung_.Mark(pid);
    return false;
  }
  if (result) *result = answer;
  return true;
}

std::string WinWindowAutomation::GetText(WindowHandle window, int maxChars) {
  if (maxChars <= 0 || !IsWindow(AsHwnd(window))) return {};
  std::vector<char> buffer(static_cast<size_t>(maxChars) + 1, '\0');
  uintptr_t copied = 0;
  if (Send(window, WM_GETTEXT, buffer.size(), reinterpret_cast<intptr_t>(buffer.data()), &copied)) {
    buffer.back() = '\0';
    return std::string(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(maxChars)));
  }
  return StoredText(window, maxChars);
}

std::string WinWindowAutomation::StoredText(WindowHandle window, int maxChars) {
  // The text the system keeps for the window, read without a message to
  // its program: what the desktop shows for a window that does not answer.
  std::vector<wchar_t> wide(static_cast<size_t>(maxChars) + 1, L'\0');
  int n = InternalGetWindowText(AsHwnd(window), wide.data(), static_cast<int>(wide.size()));
  if (n <= 0) return {};
  int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string text(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), n, text.data(), bytes, nullptr, nullptr);
  if (text.size() > static_cast<size_t>(maxChars)) text.resize(static_cast<size_t>(maxChars));
  return text;
}

void WinWindowAutomation::Click(WindowHandle button) { Send(button, BM_CLICK, 0, 0, nullptr); }

void WinWindowAutomation::Close(WindowHandle topLevel) { Send(topLevel, WM_CLOSE, 0, 0, nullptr); }

bool WinWindowAutomation::StartProgram(const std::string& path) {
  // The program alone, no arguments and no shell, its window shown.
  STARTUPINFOW startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process;
  std::memset(&process, 0, sizeof process);
  if (!CreateProcessW(WideFromUtf8(path).c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}
