/*
 * Compares LinuxClock with the system's own clocks: today's local date, the date separator and the
 * length of a sleep.
 */
#include "platform/linux/linux_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace {

CalendarDate LocalDate(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  // tm_mon counts from 0 and tm_year from 1900.
  return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

bool Same(const CalendarDate& a, const CalendarDate& b) {
  return a.Day == b.Day && a.Month == b.Month && a.Year == b.Year;
}

TEST(LinuxClockTest, TodayIsTheLocalDate) {
  LinuxClock clock;
  std::time_t before = std::time(nullptr);
  CalendarDate today = clock.Today();
  std::time_t after = std::time(nullptr);
  // Midnight may pass between the readings.
  EXPECT_TRUE(Same(today, LocalDate(before)) || Same(today, LocalDate(after)));
  EXPECT_EQ(clock.DateSeparator(), '/');
}

TEST(LinuxClockTest, SleepLastsAtLeastTheTimeAsked) {
  LinuxClock clock;
  auto start = std::chrono::steady_clock::now();
  clock.SleepMs(30);
  // Only the lower bound is checked, because a busy machine may wake the thread later.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  // Zero and negative times must simply return.
  clock.SleepMs(0);
  clock.SleepMs(-5);
}

}  // namespace
