// Percentiles and p-chart limits worked out by hand.
#include "records/line_statistics.h"

#include <gtest/gtest.h>

namespace {

TEST(NearestRankTest, TheValueAtRankCeilingOfPercentOfN) {
  struct Case {
    ValueCounts values;
    int percent;
    int64_t expected;
  };
  const Case cases[] = {
      {{}, 50, -1},
      {{{7, 1}}, 95, 7},
      // 50, 52, 55, 58, 60: median rank ceil(2.5) = 3, p95 rank ceil(4.75) = 5.
      {{{50, 1}, {52, 1}, {55, 1}, {58, 1}, {60, 1}}, 50, 55},
      {{{50, 1}, {52, 1}, {55, 1}, {58, 1}, {60, 1}}, 95, 60},
      // Four values: the median is rank 2, the lower middle value, not an average.
      {{{10, 1}, {20, 1}, {30, 1}, {40, 1}}, 50, 20},
      // 100 values, 1..100 (95 at rank 95 exactly; 96 would be one too many).
      {{{1, 94}, {95, 1}, {96, 5}}, 95, 95},
      // Counts: 19 of 20 at 100 ms, one at 900: rank 19 is still 100.
      {{{100, 19}, {900, 1}}, 95, 100},
      {{{100, 18}, {900, 2}}, 95, 900},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NearestRank(c.values, c.percent), c.expected)
        << c.percent << " of " << c.values.size();
}

PChart ChartOf(const std::vector<std::pair<int64_t, int64_t>>& days) {
  PChart chart;
  for (const auto& [tested, failed] : days) {
    PChartPoint p;
    p.Day = "2026-12-" + std::to_string(10 + chart.Days.size());
    p.Tested = tested;
    p.Failed = failed;
    chart.Days.push_back(p);
  }
  ComputePChart(&chart);
  return chart;
}

TEST(PChartTest, BinomialLimitsFlagTheDayOutside) {
  // Nine days 8/100 and one 28/100: p = 100/1000 = 0.1, sigma = sqrt(0.1 *
  // 0.9 / 100) = 0.03, limits 0.1 -+ 0.09 = [0.01, 0.19]. z = -2/3 on the
  // nine days, +6 on the last: one moving range of 20/3, average 20/27,
  // sigma_z = 0.7407 / 1.128 = 0.6566: not overdispersed.
  std::vector<std::pair<int64_t, int64_t>> days(9, {100, 8});
  days.push_back({100, 28});
  const PChart chart = ChartOf(days);
  EXPECT_DOUBLE_EQ(chart.Centre, 0.1);
  EXPECT_NEAR(chart.SigmaZ, 20.0 / 27 / 1.128, 1e-12);
  EXPECT_FALSE(chart.Laney);
  for (size_t i = 0; i < days.size(); ++i) {
    EXPECT_NEAR(chart.Days[i].Lower, 0.01, 1e-12);
    EXPECT_NEAR(chart.Days[i].Upper, 0.19, 1e-12);
    EXPECT_EQ(chart.Days[i].Out, i == 9) << i;
  }
  EXPECT_DOUBLE_EQ(chart.Days[9].Fraction, 0.28);
}

TEST(PChartTest, LimitsFollowEachDaysNumberTested) {
  // p = (1 + 9) / (25 + 100) = 0.08; spread sqrt(0.08 * 0.92) = 0.271293.
  // Day 1: sigma 0.271293 / 5 = 0.0542586, limits [0, 0.2427758];
  // day 2: sigma 0.0271293, limits [0, 0.1613879]. z: (0.04 - 0.08) /
  // 0.0542586 = -0.73721, (0.09 - 0.08) / 0.0271293 = 0.36861; sigma_z =
  // 1.10581 / 1.128 = 0.98033: binomial.
  const PChart chart = ChartOf({{25, 1}, {100, 9}});
  EXPECT_DOUBLE_EQ(chart.Centre, 0.08);
  EXPECT_FALSE(chart.Laney);
  EXPECT_NEAR(chart.SigmaZ, 0.98033, 1e-5);
  EXPECT_DOUBLE_EQ(chart.Days[0].Lower, 0.0);
  EXPECT_NEAR(chart.Days[0].Upper, 0.2427758, 1e-6);
  EXPECT_NEAR(chart.Days[1].Upper, 0.1613879, 1e-6);
}

TEST(PChartTest, OverdispersedDaysWidenTheLimitsByLaneysSigmaZ) {
  // 0/100, 20/100, 0/100, 20/100: p = 0.1, binomial limits [0.01, 0.19]
  // would flag every day. z = -10/3, +10/3, ...: every moving range 20/3,
  // sigma_z = 6.6667 / 1.128 = 5.91017; limits 0.1 -+ 3 * 0.03 * 5.91017
  // = 0.1 -+ 0.531915: [0, 0.631915]. No day is out.
  const PChart chart = ChartOf({{100, 0}, {100, 20}, {100, 0}, {100, 20}});
  EXPECT_TRUE(chart.Laney);
  EXPECT_NEAR(chart.SigmaZ, 20.0 / 3 / 1.128, 1e-12);
  for (const auto& d : chart.Days) {
    EXPECT_DOUBLE_EQ(d.Lower, 0.0);
    EXPECT_NEAR(d.Upper, 0.631915, 1e-6);
    EXPECT_FALSE(d.Out) << d.Day;
  }
}

TEST(PChartTest, EveryBoardFailingOrPassingHasNoSpread) {
  for (int64_t failed : {0, 10}) {
    const PChart chart = ChartOf({{10, failed}, {10, failed}});
    EXPECT_DOUBLE_EQ(chart.SigmaZ, 1.0);
    EXPECT_FALSE(chart.Laney);
    EXPECT_DOUBLE_EQ(chart.Days[0].Lower, chart.Days[0].Upper);
    EXPECT_FALSE(chart.Days[0].Out || chart.Days[1].Out);
  }
}

}  // namespace
