#pragma once
#include <cstddef>
#include <cstdint>

namespace hueprep {

// Rows of the colour tables: the most objects one run can select.
constexpr std::int64_t max_rows = 300'000;

// The size of a huge page on x86-64; the tables are aligned to it.
constexpr std::size_t huge_page = std::size_t{2} << 20;

// One row per selected object, in catalogue order; columns are the colour
// indices u-g, g-r, g-i, g-z. Allocated once for the whole run.
struct colour_tables {
  float var[max_rows][4];  // colour indices, centred once the averages are known
  float err[max_rows][4];  // their errors
};

}  // namespace hueprep
