// Another program's windows on Linux, over the accessibility bus (AT-SPI):
// the top-level windows are the children of the desktop's applications,
// texts are accessible names, a button is pressed through its "press" (or
// "click") action, and a window is closed with an X11 close request. Every
// call to another program has a time limit, and a program that lets one
// run out is left alone for a moment, so a program that stops responding
// holds the station up for a fraction of a second at a time.
#pragma once

#include <memory>

#include "platform/linux/program_starter.h"
#include "platform/window_automation.h"

class AtspiWindowAutomation : public WindowAutomation {
 public:
  static constexpr int kCallTimeoutMs = 250;       // one call to another program
  static constexpr int kHoldOffMs = 1000;          // a program that let one run out
  static constexpr int kOperationBudgetMs = 1000;  // one enumeration in all

  AtspiWindowAutomation();
  ~AtspiWindowAutomation() override;

  // Whether the accessibility bus could be reached; without it every
  // search finds nothing.
  bool Available() const;

  void EnumTopLevel(const Visitor& visit) override;
  void EnumDescendants(WindowHandle parent, const Visitor& visit) override;
  std::string GetText(WindowHandle window, int maxChars) override;
  void Click(WindowHandle button) override;
  void Close(WindowHandle topLevel) override;
  bool StartProgram(const std::string& path) override;

  ProgramStarter& Starter() { return starter_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  ProgramStarter starter_;
};
