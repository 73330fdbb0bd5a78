#pragma once
#include <cstdint>

namespace hueprep {

// Rows of the colour tables: the most objects one run can select.
constexpr std::int64_t max_rows = 300'000;

// One row per selected object, in catalogue order; columns are the colour
// indices u-g, g-r, g-i, g-z. Allocated once for the whole run.
struct colour_tables {
  float var[max_rows][4];  // colour indices, centred once the averages are known
  float err[max_rows][4];  // their errors
};

}  // namespace hueprep
