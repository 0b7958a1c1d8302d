// The station's timers in simulated time: the link is polled before the
// engine steps at equal times, a stopped action timer leaves the engine
// alone, and a restarted one counts its period from the restart.
#include "sequence/tick_driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "sequence/sim_timers.h"
#include "support/link_station_fixture.h"

namespace {

// The welcome row with a live link: an engine step only adds to the row's
// time, a poll changes nothing, so each event is told by what it changed.
struct TickDriverTest : LinkStationFixture, ::testing::Test {
  int64_t now = 0;
  SimTimers timers{now, [this](int64_t ms) { now += ms; }};
  std::string events;  // 'L' a link poll, 'A' an engine step, with their times

  void SetUp() override {
    MakeLinked();
    PlaceOnNewBoardRow(0);
    ticks.emplace(*station);
    ticks->AddTo(timers, [this] {
      const bool stepped = station->StageElapsedMs != elapsed;
      elapsed = station->StageElapsedMs;
      events += (stepped ? "A" : "L") + std::to_string(now) + " ";
    });
  }
  std::optional<TickDriver> ticks;
  int32_t elapsed = 0;
};

TEST_F(TickDriverTest, AtEqualTimesTheLinkIsPolledBeforeTheEngineSteps) {
  timers.RunUntil(100, {});
  EXPECT_EQ(events, "L10 L20 L30 L40 L50 L60 L70 L80 L90 L100 A100 ");
  EXPECT_EQ(station->StageElapsedMs, 100);
}

TEST_F(TickDriverTest, AStoppedActionTimerLeavesTheEngineAndARestartCountsFromThen) {
  timers.RunUntil(105, {});
  ticks->SetActionTimerEnabled(false);
  events.clear();
  timers.RunUntil(300, {});
  EXPECT_EQ(events.find('A'), std::string::npos) << events;
  ticks->SetActionTimerEnabled(true);  // at 300: the next step at 400
  events.clear();
  timers.RunUntil(400, {});
  EXPECT_EQ(events, "L310 L320 L330 L340 L350 L360 L370 L380 L390 L400 A400 ");
}

TEST_F(TickDriverTest, AnInactiveLinkIsNotPolled) {
  station->LinkActive = 0;
  station->BoardLink.reset();  // a poll now would crash
  timers.RunUntil(200, {});
  EXPECT_EQ(station->StageElapsedMs, 200);
}

}  // namespace
