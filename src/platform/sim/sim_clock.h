// A clock that only counts: sleeps return at once and add to Now.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"

class SimClock : public Clock {
 public:
  void SleepMs(int ms) override {
    NowMs += ms;
    ++Sleeps;
    if (OnSleep) OnSleep(ms);
  }
  CalendarDate Today() override { return Date; }
  char DateSeparator() override { return Separator; }

  int64_t NowMs = 0;
  int Sleeps = 0;
  CalendarDate Date{14, 12, 2026};
  char Separator = '/';
  // Lets a test change the world while the station waits.
  std::function<void(int)> OnSleep;
};
