/*
 * Runs periodic callbacks against a borrowed clock: RunUntil picks the enabled timer with the
 * earliest due time, advances the clock through move_, reschedules that timer and calls it.
 */
#include "sequence/sim_timers.h"

int SimTimers::Add(const std::string& name, int periodMs, std::function<void()> fire) {
  timers_.push_back({name, periodMs, now_ + periodMs, true, std::move(fire)});
  return static_cast<int>(timers_.size()) - 1;
}

void SimTimers::Start(int id) {
  Timer& t = timers_[static_cast<size_t>(id)];
  t.enabled = true;
  t.due = now_ + t.period;
}

void SimTimers::Stop(int id) { timers_[static_cast<size_t>(id)].enabled = false; }

bool SimTimers::RunUntil(int64_t until, const std::function<bool()>& stop) {
  for (;;) {
    int next = -1;
    for (size_t i = 0; i < timers_.size(); ++i) {
      const Timer& t = timers_[i];
      if (t.enabled && (next < 0 || t.due < timers_[static_cast<size_t>(next)].due))
        next = static_cast<int>(i);
    }
    if (next < 0 || timers_[static_cast<size_t>(next)].due > until) {
      if (until > now_) move_(until - now_);
      return false;
    }
    Timer& t = timers_[static_cast<size_t>(next)];
    if (t.due > now_) move_(t.due - now_);
    // The next time is set before the handler runs, so a handler that
    // restarts its own timer has the last word.
    t.due += t.period;
    // With period 100 and due 200, firing at 350 makes 300 already past, so the next time becomes
    // 450.
    if (t.due < now_) t.due = now_ + t.period;
    // Copied because a handler that calls Add may reallocate timers_, destroying the stored
    // function while it runs.
    std::function<void()> fire = t.fire;
    fire();
    if (stop && stop()) return true;
  }
}
