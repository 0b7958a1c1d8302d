#include "flashtool/flash_tool_windows.h"

#include <cstring>

#include "station/station.h"

namespace {
char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool WindowTextMatches(const std::string& text, const char* pattern) {
  size_t n = std::strlen(pattern);
  // A trailing star is not compared: the rest is a prefix. Otherwise the
  // terminating zero is compared too, so the text must end where the
  // pattern ends.
  if (n > 0 && pattern[n - 1] == '*') {
    --n;
  } else {
    ++n;
  }
  const char* t = text.c_str();
  for (size_t i = 0; i < n; ++i) {
    if (FoldCase(t[i]) != FoldCase(pattern[i])) return false;
    if (t[i] == '\0') break;
  }
  return true;
}

WindowHandle FindWindowByText(Station& s, WindowHandle parent, const char* pattern) {
  WindowAutomation& windows = *s.platform.windows;
  s.FoundWindow = kNoWindow;
  auto visit = [&](WindowHandle window) {
    if (s.FoundWindow != kNoWindow) return false;
    if (WindowTextMatches(windows.GetText(window, kWindowTextChars), pattern)) {
      s.FoundWindow = window;
      return false;
    }
    return true;
  };
  if (parent == kNoWindow) {
    windows.EnumTopLevel(visit);
  } else {
    windows.EnumDescendants(parent, visit);
  }
  return s.FoundWindow;
}

void ClickButton(Station& s, WindowHandle parent, const char* pattern) {
  WindowHandle button = FindWindowByText(s, parent, pattern);
  if (button != kNoWindow) s.platform.windows->Click(button);
}
