/*
 * Models windows as a map from handle to record, where a child names its parent and top-level
 * windows have kNoWindow. Listing, clicking and closing work on that map, and Answers decides
 * whether a call reaches its window or only adds to UnansweredCalls. Callbacks and visitors may
 * change the map while a call is running, so handles are listed beforehand and looked up again
 * before use.
 */
#include "platform/sim/sim_desktop.h"

WindowHandle SimDesktop::AddWindow(const std::string& text, Callback onClose) {
  WindowHandle h = next_++;
  windows_[h] = Window{kNoWindow, text, {}, std::move(onClose), true};
  return h;
}

WindowHandle SimDesktop::AddChild(WindowHandle parent, const std::string& text, Callback onClick) {
  if (!Find(parent)) return kNoWindow;
  WindowHandle h = next_++;
  windows_[h] = Window{parent, text, std::move(onClick), {}, true};
  return h;
}

void SimDesktop::SetText(WindowHandle window, const std::string& text) {
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.text = text;
}

void SimDesktop::Destroy(WindowHandle window) {
  if (!Find(window)) return;
  // ChildrenOf returns a copy, so the recursion can erase entries while this loop runs. Erasing
  // only the parent would leave its children in the map.
  for (WindowHandle child : ChildrenOf(window)) Destroy(child);
  windows_.erase(window);
}

void SimDesktop::SetResponding(WindowHandle window, bool responding) {
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.responding = responding;
}

bool SimDesktop::Exists(WindowHandle window) const { return Find(window) != nullptr; }

std::string SimDesktop::Text(WindowHandle window) const {
  const Window* w = Find(window);
  return w ? w->text : std::string();
}

const SimDesktop::Window* SimDesktop::Find(WindowHandle window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

// Walks up through the parents, so one silent ancestor silences the whole branch. An unknown
// handle gives true, which is why callers check Find first.
bool SimDesktop::Answers(WindowHandle window) const {
  for (const Window* w = Find(window); w; w = Find(w->parent)) {
    if (!w->responding) return false;
  }
  return true;
}

std::vector<WindowHandle> SimDesktop::ChildrenOf(WindowHandle parent) const {
  std::vector<WindowHandle> children;
  for (const auto& [h, w] : windows_) {
    if (w.parent == parent) children.push_back(h);
  }
  return children;  // handles grow with creation, so this is creation order
}

void SimDesktop::EnumTopLevel(const Visitor& visit) {
  for (WindowHandle h : ChildrenOf(kNoWindow)) {
    // An earlier visit may have destroyed this window, so it is looked up again. Windows that do
    // not respond are still listed here.
    if (Find(h) && !visit(h)) return;
  }
}

bool SimDesktop::VisitDescendants(WindowHandle parent, const Visitor& visit) {
  for (WindowHandle h : ChildrenOf(parent)) {
    if (!Find(h)) continue;
    if (!visit(h)) return false;
    // A visitor's false is passed up through the levels, so it ends the whole walk and not just
    // this branch.
    if (!VisitDescendants(h, visit)) return false;
  }
  return true;
}

void SimDesktop::EnumDescendants(WindowHandle parent, const Visitor& visit) {
  if (parent == kNoWindow || !Find(parent)) return;
  if (!Answers(parent)) {
    ++UnansweredCalls;
    return;
  }
  VisitDescendants(parent, visit);
}

std::string SimDesktop::GetText(WindowHandle window, int maxChars) {
  const Window* w = Find(window);
  if (!w) return {};
  // A program that does not answer cannot change its texts either, so the
  // last known text is the current one.
  if (Answers(window)) {
    ++TextReads;
  } else {
    ++UnansweredCalls;
  }
  // A negative limit counts as 0. The limit is in bytes: "Ready" with 3 gives "Rea".
  return w->text.substr(0, maxChars < 0 ? 0 : static_cast<size_t>(maxChars));
}

void SimDesktop::Click(WindowHandle button) {
  const Window* w = Find(button);
  if (!w) return;
  if (!Answers(button)) {
    ++UnansweredCalls;
    return;
  }
  Clicks.push_back(w->text);
  Callback onClick = w->onClick;  // the callback may destroy the button
  if (onClick) onClick();
}

void SimDesktop::Close(WindowHandle topLevel) {
  const Window* w = Find(topLevel);
  if (!w) return;
  if (!Answers(topLevel)) {
    ++UnansweredCalls;
    return;
  }
  Closes.push_back(w->text);
  // Copied because the callback may destroy the window that holds it. With a callback, the window
  // stays open unless the callback destroys it.
  Callback onClose = w->onClose;
  if (onClose) {
    onClose();
  } else {
    Destroy(topLevel);
  }
}

bool SimDesktop::StartProgram(const std::string& path) {
  // Recorded even when no OnStartProgram is set and the start is reported as failed.
  StartedPrograms.push_back(path);
  return OnStartProgram ? OnStartProgram(path) : false;
}
