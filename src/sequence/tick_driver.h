// The station's timers and their rules, in one place: what the 10 ms link
// timer, the 100 ms action timer and the log trim timer do when they
// expire, when each needs to run, and in which order they come at equal
// times. The window's QTimers call into it in real time; the test fixture
// and the scripted station advance it in simulated time.
#pragma once

#include <functional>

class SimTimers;
struct Station;

class TickDriver {
 public:
  static constexpr int kLinkPeriodMs = 10;      // one poll of the board link
  static constexpr int kActionPeriodMs = 100;   // one engine step (ActionTimerTimer)
  static constexpr int kLogTrimPeriodMs = 100;  // one trim of the diagnostic log
  static constexpr int kLinkPollsPerAction = kActionPeriodMs / kLinkPeriodMs;

  explicit TickDriver(Station& s) : s_(s) {}

  // What each timer's expiry does. The link is polled only while it is
  // active: it may have gone inactive since the timer was started.
  void LinkTimer();
  void ActionTimer();
  void LogTrimTimer();

  // Real time. The link timer has something to do only while the link is
  // active, so it runs only then and an idle station sleeps between ticks.
  bool LinkTimerWanted() const;
  // Ticks on the welcome row change nothing until a click, so the action
  // timer may rest there; the click that gives the engine work wakes it.
  bool ActionTimerMayRest() const;

  // Simulated time, one action period by hand: the period's link polls
  // while the link is active, then the engine step (at equal times the
  // link is polled before the engine steps, so a step sees every reply
  // that has arrived).
  void StepPeriod();

  // Simulated time on a timer queue: adds the three timers in the order
  // that makes the link poll come before the engine step and the log trim
  // after both at equal times (timers added later, like the flash tool's
  // own clock, come after them). `afterEvent` runs after each poll and
  // step. Timers of simulated time never rest: resting only saves a real
  // station its CPU, and a restarted timer would move the ticks' phase.
  void AddTo(SimTimers& timers, const std::function<void()>& afterEvent);
  // The station started or stopped its action timer (StationView).
  void SetActionTimerEnabled(bool enabled);

 private:
  Station& s_;
  SimTimers* timers_ = nullptr;
  int actionTimer_ = -1;
};
