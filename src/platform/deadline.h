// A deadline on the steady clock, as the bounded waits of the system
// backends count it.
#pragma once

#include <chrono>
#include <string>

using SteadyDeadline = std::chrono::steady_clock::time_point;

inline SteadyDeadline DeadlineIn(int ms) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

// Milliseconds until the deadline, 0 once it has passed.
inline int MsLeft(SteadyDeadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// "3 s" for 3000 ms (whole seconds, rounded up), for the operator.
inline std::string WholeSeconds(int ms) { return std::to_string((ms + 999) / 1000) + " s"; }
