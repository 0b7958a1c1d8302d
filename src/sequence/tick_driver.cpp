/*
 * Routes timer expiries to the board link, the stage engine and the diagnostic log, either through
 * StepPeriod or from the SimTimers queue that AddTo fills.
 */
#include "sequence/tick_driver.h"

#include "link/usb_surla.h"
#include "sequence/engine.h"
#include "sequence/sim_timers.h"
#include "station/station.h"

void TickDriver::LinkTimer() {
  if (LinkTimerWanted()) s_.BoardLink->Poll();
}

void TickDriver::ActionTimer() { ActionTimerTimer(s_); }

void TickDriver::LogTrimTimer() { s_.Diag.TheTimerTimer(); }

bool TickDriver::LinkTimerWanted() const { return s_.LinkActive != 0; }

bool TickDriver::ActionTimerMayRest() const { return EngineIdle(s_); }

void TickDriver::StepPeriod() {
  for (int poll = 0; poll < kLinkPollsPerAction; ++poll) LinkTimer();
  ActionTimer();
}

void TickDriver::AddTo(SimTimers& timers, const std::function<void()>& afterEvent) {
  timers_ = &timers;
  // The callbacks capture this, so the driver must stay alive and in place while the queue can
  // fire them.
  timers.Add("USBLink", kLinkPeriodMs, [this, afterEvent] {
    LinkTimer();
    if (afterEvent) afterEvent();
  });
  actionTimer_ = timers.Add("ActionTimer", kActionPeriodMs, [this, afterEvent] {
    ActionTimer();
    if (afterEvent) afterEvent();
  });
  timers.Add("TheTimer", kLogTrimPeriodMs, [this] { LogTrimTimer(); });
}

void TickDriver::SetActionTimerEnabled(bool enabled) {
  // Before AddTo there is no queue and actionTimer_ is still -1, so the request is dropped.
  if (!timers_) return;
  if (enabled) {
    timers_->Start(actionTimer_);
  } else {
    timers_->Stop(actionTimer_);
  }
}
