// A desktop of windows held in this process: texts, children, buttons whose
// clicks run scripted callbacks, close handling and windows that stop
// responding. Enumeration follows the order of creation, as a platform
// lists windows in a fixed order. Everything sent is recorded.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/window_automation.h"

class SimDesktop : public WindowAutomation {
 public:
  using Callback = std::function<void()>;

  // A top-level window. A close asks onClose when given, else destroys it.
  WindowHandle AddWindow(const std::string& text, Callback onClose = {});
  // A child (control) of parent; onClick runs when it is clicked.
  WindowHandle AddChild(WindowHandle parent, const std::string& text, Callback onClick = {});
  void SetText(WindowHandle window, const std::string& text);
  // Removes a window with all its descendants.
  void Destroy(WindowHandle window);
  // A window that stops responding takes its whole tree with it: its texts
  // read as they last were, its descendants are not listed, and clicks and
  // closes are lost, as calls that time out.
  void SetResponding(WindowHandle window, bool responding);

  bool Exists(WindowHandle window) const;
  std::string Text(WindowHandle window) const;

  // WindowAutomation
  void EnumTopLevel(const Visitor& visit) override;
  void EnumDescendants(WindowHandle parent, const Visitor& visit) override;
  std::string GetText(WindowHandle window, int maxChars) override;
  void Click(WindowHandle button) override;
  void Close(WindowHandle topLevel) override;
  bool StartProgram(const std::string& path) override;

  // Runs on every StartProgram; its result is StartProgram's.
  std::function<bool(const std::string& path)> OnStartProgram;

  // What was sent: texts of the buttons clicked and of the windows asked
  // to close (when they answered), the programs started, and the calls
  // lost to windows that did not respond.
  std::vector<std::string> Clicks;
  std::vector<std::string> Closes;
  std::vector<std::string> StartedPrograms;
  int TextReads = 0;
  int UnansweredCalls = 0;

 private:
  struct Window {
    WindowHandle parent = kNoWindow;
    std::string text;
    Callback onClick;
    Callback onClose;
    bool responding = true;
  };
  const Window* Find(WindowHandle window) const;
  bool Answers(WindowHandle window) const;
  // Children of parent (kNoWindow: top-level windows), in creation order.
  std::vector<WindowHandle> ChildrenOf(WindowHandle parent) const;
  bool VisitDescendants(WindowHandle parent, const Visitor& visit);

  std::map<WindowHandle, Window> windows_;
  WindowHandle next_ = 1;
};
