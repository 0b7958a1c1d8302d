// Time as the station sees it: blocking waits (recovery ladder, file
// retries) and today's date. Tests inject a clock that only counts.
#pragma once

struct CalendarDate {
  int Day = 1;    // 1..31
  int Month = 1;  // 1..12
  int Year = 2000;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void SleepMs(int ms) = 0;
  virtual CalendarDate Today() = 0;
  // The system's date separator ("/" on a standard configuration).
  virtual char DateSeparator() { return '/'; }
};
