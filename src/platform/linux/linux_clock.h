// The system clock: real sleeps and the local date.
#pragma once

#include "platform/clock.h"

class LinuxClock : public Clock {
 public:
  void SleepMs(int ms) override;
  CalendarDate Today() override;
  char DateSeparator() override { return '/'; }
};
