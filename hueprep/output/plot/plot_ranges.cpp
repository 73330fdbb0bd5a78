#include "hueprep/output/plot/plot_ranges.h"

#include <algorithm>
#include <cmath>

namespace hueprep::plot {

colour_range quantile_range(float* values, std::int64_t count, double fallback) {
  float* end = std::remove_if(values, values + count, [](float v) { return !std::isfinite(v); });
  const std::int64_t finite = end - values;
  if (finite == 0) return {fallback - 0.5, fallback + 0.5};
  const double last = static_cast<double>(finite - 1);
  const auto low = static_cast<std::int64_t>(std::floor(tail_fraction * last));
  const auto high = static_cast<std::int64_t>(std::ceil((1 - tail_fraction) * last));
  std::nth_element(values, values + low, end);
  const double lo = values[low];
  std::nth_element(values, values + high, end);
  const double hi = values[high];
  // Half a magnitude about equal quantiles, or a twentieth of their value
  // where that is more: about a huge value half a magnitude is lost in the
  // rounding, and the range would hold nothing.
  if (!(hi > lo)) {
    const double half = std::max(0.5, widening * std::fabs(lo));
    return {lo - half, lo + half};
  }
  const double margin = widening * (hi - lo);
  return {lo - margin, hi + margin};
}

void colour_ranges(const colour_tables& tables, std::int64_t rows, const double avg[4],
                   const double offset[4], float* scratch, colour_range (&ranges)[4]) {
  for (int j = 0; j < 4; ++j) {
    for (std::int64_t k = 0; k < rows; ++k)
      scratch[k] = static_cast<float>(true_colour(tables, k, j, avg, offset));
    ranges[j] = quantile_range(scratch, rows, offset[j]);
  }
}

}  // namespace hueprep::plot
