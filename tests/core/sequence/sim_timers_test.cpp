#include "sequence/sim_timers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Two timers as the station has them: a 10 ms one added first, a 100 ms
// one second. Each firing is recorded with the time it came.
struct TimerBench {
  int64_t now = 0;
  SimTimers timers{now, [this](int64_t ms) { now += ms; }};
  std::vector<std::pair<char, int64_t>> fired;
  int fast = timers.Add("fast", 10, [this] { fired.emplace_back('f', now); });
  int slow = -1;

  std::vector<std::pair<char, int64_t>> Between(int64_t from, int64_t to) const {
    std::vector<std::pair<char, int64_t>> out;
    for (const auto& f : fired)
      if (f.second >= from && f.second <= to) out.push_back(f);
    return out;
  }
};

TEST(SimTimersTest, EqualTimesFireInTheOrderTheTimersWereAdded) {
  TimerBench b;
  b.slow = b.timers.Add("slow", 100, [&b] { b.fired.emplace_back('s', b.now); });
  EXPECT_FALSE(b.timers.RunUntil(100, nullptr));
  ASSERT_EQ(b.fired.size(), 11u);
  EXPECT_EQ(b.fired[9], std::make_pair('f', int64_t{100}));
  EXPECT_EQ(b.fired[10], std::make_pair('s', int64_t{100}));
  EXPECT_EQ(b.now, 100);
}

// A handler that blocks for 250 ms: every overdue timer fires once when it
// returns, then keeps its period from then on; the missed ticks are lost.
TEST(SimTimersTest, TicksMissedWhileAHandlerBlocksAreNotMadeUp) {
  TimerBench b;
  b.slow = b.timers.Add("slow", 100, [&b] {
    b.fired.emplace_back('s', b.now);
    if (b.now == 100) b.now += 250;
  });
  b.timers.RunUntil(400, nullptr);
  const std::vector<std::pair<char, int64_t>> expected = {
      {'f', 350}, {'s', 350}, {'f', 360}, {'f', 370}, {'f', 380}, {'f', 390}, {'f', 400}};
  EXPECT_EQ(b.Between(101, 400), expected);
}

// Starting a timer from its own handler (the action timer is stopped and
// started around a modal window or the serial file's retries) sets its
// next time one period after the moment of the start.
TEST(SimTimersTest, ARestartInsideTheHandlerHasTheLastWord) {
  TimerBench b;
  b.slow = b.timers.Add("slow", 100, [&b] {
    b.fired.emplace_back('s', b.now);
    if (b.now == 100) {
      b.timers.Stop(b.slow);
      b.now += 50;
      b.timers.Start(b.slow);
    }
  });
  b.timers.RunUntil(400, nullptr);
  std::vector<int64_t> slowTimes;
  for (const auto& f : b.fired)
    if (f.first == 's') slowTimes.push_back(f.second);
  EXPECT_EQ(slowTimes, (std::vector<int64_t>{100, 250, 350}));
}

TEST(SimTimersTest, AStoppedTimerIsSilentAndStopEndsTheRunAtTheEvent) {
  TimerBench b;
  b.slow = b.timers.Add("slow", 100, [&b] { b.fired.emplace_back('s', b.now); });
  b.timers.Stop(b.fast);
  EXPECT_TRUE(b.timers.RunUntil(1000, [&b] { return b.fired.size() == 2; }));
  EXPECT_EQ(b.now, 200);
  EXPECT_EQ(b.fired, (std::vector<std::pair<char, int64_t>>{{'s', 100}, {'s', 200}}));
}

}  // namespace
