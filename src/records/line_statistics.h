// The arithmetic of the line's views, apart from any database: percentiles
// of times kept as (value, count) pairs, and a p-chart's limits.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Values with how often each occurs, in ascending order of value.
using ValueCounts = std::vector<std::pair<int64_t, int64_t>>;

// The nearest-rank percentile: the smallest value that at least percent %
// of the values do not exceed, i.e. the value at rank ceil(percent * N /
// 100) (1-based) in ascending order. It is always one of the values, so the
// station's file and the line's server give exactly the same figure. -1
// when there are no values. percent: 1..100 (50: the median).
int64_t NearestRank(const ValueCounts& values, int percent);

// One day of a p-chart: the boards first tested and how many of them failed.
struct PChartPoint {
  std::string Day;
  int64_t Tested = 0;
  int64_t Failed = 0;
  double Fraction = 0;  // Failed / Tested
  double Lower = 0;     // the day's 3-sigma limits, within [0, 1]
  double Upper = 0;
  bool Out = false;  // outside its limits
};

struct PChart {
  std::string PartNumber;
  double Centre = 0;  // all failed first tests over all first tests
  // Laney's sigma_z: the spread of the days' standardised fractions, from
  // their average moving range / 1.128. Above 1 the days vary more than
  // binomial counts can (overdispersion) and the limits are widened by it.
  double SigmaZ = 1;
  bool Laney = false;  // the limits were widened (p' chart)
  std::vector<PChartPoint> Days;
};

// Fills in the chart's centre, limits and flags from its days' counts
// (Tested > 0, in day order).
void ComputePChart(PChart* chart);
