#pragma once
// The range each colour is drawn over: from the 0.1 % to the 99.9 %
// quantile of its finite values, widened by a twentieth of that width on
// each side, so that a far outlier neither widens the axes nor is hidden
// without a word (the picture counts the objects outside).
#include <cstdint>

#include "hueprep/select/colours.h"
#include "hueprep/select/tables.h"

namespace hueprep::plot {

struct colour_range {
  double lo, hi;
  double width() const { return hi - lo; }
};

// The fractions of a colour's objects below the lower and above the upper
// quantile.
constexpr double tail_fraction = 0.001;
// Each side widened by this fraction of the range between the quantiles.
constexpr double widening = 0.05;

// The range of `values` (`count` of them, reordered): as above; a colour
// whose quantiles are equal, half a magnitude about them (beyond 10
// magnitudes, a twentieth of their value); one with no finite value, half
// a magnitude about `fallback`.
colour_range quantile_range(float* values, std::int64_t count, double fallback);

// The true colours' ranges of the rows of `tables`: the stored centred
// index j, plus avg[j], plus offset[j], each rounded to single as it is
// ranged. `scratch` holds `rows` values.
void colour_ranges(const colour_tables& tables, std::int64_t rows, const double avg[4],
                   const double offset[4], float* scratch, colour_range (&ranges)[4]);

}  // namespace hueprep::plot
