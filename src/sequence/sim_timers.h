// Timers in simulated time (the station's, see TickDriver, and the
// simulated flash tool's own clock). A timer fires when its time
// has come; its next time is one period later, or one period after the
// moment it fired when it fired late (a handler that blocked in a sleep or
// a retry): missed ticks are not made up, as with the toolkit's timers.
// Starting a timer (also from inside a handler) sets its next time one
// period from now. Timers due at the same moment fire in the order they
// were added.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class SimTimers {
 public:
  // now: the simulated clock, in ms; move: moves it forward by ms when no
  // handler runs (the station does not sleep).
  SimTimers(const int64_t& now, std::function<void(int64_t ms)> move)
      : now_(now), move_(std::move(move)) {}

  // A timer, started; its id.
  int Add(const std::string& name, int periodMs, std::function<void()> fire);
  void Start(int id);
  void Stop(int id);

  // Fires every event that falls due up to `until` (moving time between
  // them, and to `until` at the end). After each event `stop` is asked;
  // true ends the run early, and RunUntil returns true.
  bool RunUntil(int64_t until, const std::function<bool()>& stop);

 private:
  struct Timer {
    std::string name;
    int period;
    int64_t due;
    bool enabled;
    std::function<void()> fire;
  };
  const int64_t& now_;
  std::function<void(int64_t)> move_;
  std::vector<Timer> timers_;
};
