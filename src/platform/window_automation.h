// Another program's windows, seen from outside: enumerate, read texts,
// press buttons, ask to close, start the program. Every call that reaches
// the other program is bounded in time, so a program that stops
// responding cannot hold the station up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

using WindowHandle = std::uintptr_t;  // 0 = none
constexpr WindowHandle kNoWindow = 0;

class WindowAutomation {
 public:
  virtual ~WindowAutomation() = default;
  // Visitor returns false to stop the enumeration.
  using Visitor = std::function<bool(WindowHandle)>;
  virtual void EnumTopLevel(const Visitor& visit) = 0;
  // The descendants of a window whose program does not answer may not be
  // listed.
  virtual void EnumDescendants(WindowHandle parent, const Visitor& visit) = 0;
  // At most maxChars characters of the window's text; empty when the window
  // is gone. A window whose program does not answer in time reads as its
  // last known text, as the desktop keeps showing a hung window's title, so
  // a busy program's windows do not seem to have gone.
  virtual std::string GetText(WindowHandle window, int maxChars) = 0;
  virtual void Click(WindowHandle button) = 0;
  virtual void Close(WindowHandle topLevel) = 0;
  // Starts a program without arguments, shown. Result not relied on.
  virtual bool StartProgram(const std::string& path) = 0;
};
