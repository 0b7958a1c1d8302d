#include "records/line_statistics.h"

#include <algorithm>
#include <cmath>

int64_t NearestRank(const ValueCounts& values, int percent) {
  int64_t total = 0;
  for (const auto& v : values) total += v.second;
  if (total == 0 || percent < 1 || percent > 100) return -1;
  // ceil(percent * total / 100) in integers: no rounding can tip a rank.
  const int64_t rank = (percent * total + 99) / 100;
  int64_t seen = 0;
  for (const auto& v : values) {
    seen += v.second;
    if (seen >= rank) return v.first;
  }
  return values.back().first;
}

void ComputePChart(PChart* chart) {
  int64_t tested = 0, failed = 0;
  for (const auto& d : chart->Days) {
    tested += d.Tested;
    failed += d.Failed;
  }
  chart->Centre = tested ? static_cast<double>(failed) / static_cast<double>(tested) : 0;
  const double p = chart->Centre;
  const double spread = std::sqrt(p * (1 - p));  // 0 when every board passed or failed
  // Laney: standardise each day, z = (p_i - p) / sigma_i, and measure the
  // spread of z by its average moving range. Underdispersed days keep the
  // binomial limits: the widening never narrows them.
  chart->SigmaZ = 1;
  if (spread > 0 && chart->Days.size() >= 2) {
    double movingRange = 0, previous = 0;
    for (size_t i = 0; i < chart->Days.size(); ++i) {
      auto& d = chart->Days[i];
      const double z = (static_cast<double>(d.Failed) / static_cast<double>(d.Tested) - p) /
                       (spread / std::sqrt(static_cast<double>(d.Tested)));
      if (i > 0) movingRange += std::fabs(z - previous);
      previous = z;
    }
    chart->SigmaZ = movingRange / static_cast<double>(chart->Days.size() - 1) / 1.128;
  }
  chart->Laney = chart->SigmaZ > 1;
  const double widen = chart->Laney ? chart->SigmaZ : 1;
  for (auto& d : chart->Days) {
    d.Fraction = static_cast<double>(d.Failed) / static_cast<double>(d.Tested);
    const double sigma = spread / std::sqrt(static_cast<double>(d.Tested)) * widen;
    d.Lower = std::max(0.0, p - 3 * sigma);
    d.Upper = std::min(1.0, p + 3 * sigma);
    d.Out = d.Fraction < d.Lower || d.Fraction > d.Upper;
  }
}
