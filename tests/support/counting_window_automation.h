// The station's calls into a window automation backend, counted per engine
// tick and passed on. Every backend call that reaches another program has
// its own time limit, so a tick that makes a bounded number of calls cannot
// hang on a tool that stops answering, however slow the machine is.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/window_automation.h"

class CountingWindowAutomation : public WindowAutomation {
 public:
  // What one tick asked of the backend.
  struct Calls {
    int enumerations = 0;  // EnumTopLevel and EnumDescendants
    int windowsVisited = 0;
    int textReads = 0;
    int actions = 0;  // Click, Close and StartProgram
  };

  explicit CountingWindowAutomation(WindowAutomation& backend) : backend_(backend) {}

  // Call after each tick: the tick's counts go into the most seen so far.
  void EndTick() {
    most_.enumerations = std::max(most_.enumerations, tick_.enumerations);
    most_.windowsVisited = std::max(most_.windowsVisited, tick_.windowsVisited);
    most_.textReads = std::max(most_.textReads, tick_.textReads);
    most_.actions = std::max(most_.actions, tick_.actions);
    textReadsOutsideVisits_ =
        std::max(textReadsOutsideVisits_, tick_.textReads - tick_.windowsVisited);
    tick_ = {};
  }
  const Calls& MostInOneTick() const { return most_; }
  // Text reads beyond one per window an enumeration handed over, in the
  // worst tick: none while every read is of a window just visited.
  int TextReadsOutsideVisits() const { return textReadsOutsideVisits_; }

  void EnumTopLevel(const Visitor& visit) override {
    ++tick_.enumerations;
    backend_.EnumTopLevel(Counted(visit));
  }
  void EnumDescendants(WindowHandle parent, const Visitor& visit) override {
    ++tick_.enumerations;
    backend_.EnumDescendants(parent, Counted(visit));
  }
  std::string GetText(WindowHandle window, int maxChars) override {
    ++tick_.textReads;
    return backend_.GetText(window, maxChars);
  }
  void Click(WindowHandle button) override {
    ++tick_.actions;
    backend_.Click(button);
  }
  void Close(WindowHandle topLevel) override {
    ++tick_.actions;
    backend_.Close(topLevel);
  }
  bool StartProgram(const std::string& path) override {
    ++tick_.actions;
    return backend_.StartProgram(path);
  }

 private:
  Visitor Counted(const Visitor& visit) {
    return [this, &visit](WindowHandle window) {
      ++tick_.windowsVisited;
      return visit(window);
    };
  }

  WindowAutomation& backend_;
  Calls tick_, most_;
  int textReadsOutsideVisits_ = 0;
};

// No tick asked more of the automation than one step of the flash tool
// automation does: the windows of its step and the next looked for (three
// searches), one button pressed or window closed, and texts read only of
// the windows the searches visited.
inline void ExpectTicksWithinOneFlashStep(const CountingWindowAutomation& counted) {
  constexpr int kMostSearchesPerTick = 3;
  constexpr int kMostActionsPerTick = 1;
  const CountingWindowAutomation::Calls& most = counted.MostInOneTick();
  EXPECT_GE(most.enumerations, 1);  // the counting saw the step at all
  EXPECT_LE(most.enumerations, kMostSearchesPerTick);
  EXPECT_LE(most.actions, kMostActionsPerTick);
  EXPECT_EQ(counted.TextReadsOutsideVisits(), 0);
}
