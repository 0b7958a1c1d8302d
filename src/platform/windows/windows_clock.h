// The system clock on Windows: real sleeps, the local date and the user's
// date separator.
#pragma once

#include "platform/clock.h"

class WindowsClock : public Clock {
 public:
  void SleepMs(int ms) override;
  CalendarDate Today() override;
  char DateSeparator() override;
};
