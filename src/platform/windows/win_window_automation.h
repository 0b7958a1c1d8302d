// Another program's windows on Windows: enumeration, WM_GETTEXT, BM_CLICK
// and WM_CLOSE sent with a time limit (a window that does not answer reads
// as the text the system keeps for it), and the program start.
#pragma once

#include "platform/unresponsive_peers.h"
#include "platform/window_automation.h"

class WinWindowAutomation : public WindowAutomation {
 public:
  // How long one message may wait for the other program, and how long a
  // program that let one run out is left alone.
  static constexpr int kMessageTimeoutMs = 300;
  static constexpr int kHoldOffMs = 1000;

  void EnumTopLevel(const Visitor& visit) override;
  void EnumDescendants(WindowHandle parent, const Visitor& visit) override;
  std::string GetText(WindowHandle window, int maxChars) override;
  void Click(WindowHandle button) override;
  void Close(WindowHandle topLevel) override;
  bool StartProgram(const std::string& path) override;

 private:
  // Sends a message, waiting at most kMessageTimeoutMs; false when it was
  // not processed in time (or the window is gone or hung).
  bool Send(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam,
            uintptr_t* result);

  // The window's text as the system keeps it, for a program that does not
  // answer.
  std::string StoredText(WindowHandle window, int maxChars);

  UnresponsivePeers<unsigned long> hung_{std::chrono::milliseconds(kHoldOffMs)};
};
