// Finding the flash tool's windows by their texts and pressing its buttons,
// through the platform's window automation.
#pragma once

#include <string>

#include "platform/window_automation.h"

struct Station;

// The longest window text read: a 1024-character buffer with its
// terminating zero.
constexpr int kWindowTextChars = 1023;

// A pattern ending in "*" matches every text that begins with the rest of
// the pattern; any other pattern matches only the whole text. Letter case
// is ignored in both.
bool WindowTextMatches(const std::string& text, const char* pattern);

// The first window whose text matches pattern, or kNoWindow: among the
// descendants of parent, or among the top-level windows when parent is
// kNoWindow. Leaves the result in s.FoundWindow too.
WindowHandle FindWindowByText(Station& s, WindowHandle parent, const char* pattern);

// Presses the button found by FindWindowByText(parent, pattern); sends
// nothing when there is none.
void ClickButton(Station& s, WindowHandle parent, const char* pattern);
