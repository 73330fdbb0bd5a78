// The picture's geometry: the ranges its colours are drawn over, and the
// density's contours.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "hueprep/output/plot/density_contours.h"
#include "hueprep/output/plot/plot_ranges.h"

namespace plot_geometry_test {
namespace {

using namespace hueprep;

TEST(PlotRanges, QuantilesWidened) {
  std::vector<float> values(1000);
  for (int k = 0; k < 1000; ++k) values[static_cast<std::size_t>(k)] = static_cast<float>(999 - k);
  // The 0.1 % and 99.9 % quantiles of 0 .. 999 are 0 and 999, widened by 5 %.
  plot::colour_range r = plot::quantile_range(values.data(), 1000, 0);
  EXPECT_DOUBLE_EQ(r.lo, -0.05 * 999);
  EXPECT_DOUBLE_EQ(r.hi, 999 + 0.05 * 999);
  // Far outliers beyond the quantiles leave the range as it was.
  std::vector<float> outliers(4000, 1.0f);
  for (int k = 0; k < 4000; ++k)
    outliers[static_cast<std::size_t>(k)] = static_cast<float>(k % 100);
  outliers[5] = 1e6f;
  outliers[6] = -1e6f;
  outliers[7] = std::numeric_limits<float>::quiet_NaN();
  r = plot::quantile_range(outliers.data(), 4000, 0);
  EXPECT_GT(r.lo, -10);
  EXPECT_LT(r.hi, 110);
  // No spread, or no finite value: half a magnitude about it.
  float same[3] = {1.5f, 1.5f, 1.5f};
  r = plot::quantile_range(same, 3, 0);
  EXPECT_EQ(r.lo, 1.0);
  EXPECT_EQ(r.hi, 2.0);
  // About a huge value, where half a magnitude is lost in the rounding, a
  // twentieth of it: the range holds the values.
  float huge[3] = {-3e38f, -3e38f, -3e38f};
  r = plot::quantile_range(huge, 3, 0);
  EXPECT_LT(r.lo, huge[0]);
  EXPECT_GT(r.hi, huge[0]);
  EXPECT_DOUBLE_EQ(r.width(), -0.1 * static_cast<double>(huge[0]));
  float none[2] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  r = plot::quantile_range(none, 2, 0.45);
  EXPECT_DOUBLE_EQ(r.lo, 0.45 - 0.5);
  EXPECT_DOUBLE_EQ(r.hi, 0.45 + 0.5);
}

TEST(DensityContours, LevelsAsCornerFindsThem) {
  const struct {
    std::vector<double> grid;
    double fraction, level;
  } cases[] = {
      {{1, 4, 2, 3}, 0.5, 4},   // 0.4 then 0.7: the densest bin alone
      {{1, 4, 2, 3}, 0.75, 3},  // 0.4, 0.7, then 0.9
      {{1, 4, 2, 3}, 0.3, 4},   // none at most 0.3: the densest
      {{1, 4, 2, 3}, 1.0, 1},  {{0, 0, 0, 0}, 0.5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fraction);
    EXPECT_EQ(plot::level_holding(c.grid, c.fraction), c.level);
  }
}

TEST(DensityContours, SegmentsSurroundAPeak) {
  // One bin above the level in a 3 x 3 grid: a diamond halfway between its
  // centre and its neighbours'.
  const std::vector<double> grid = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  std::vector<plot::segment> lines;
  plot::contour_segments(grid, 3, 0.5, lines);
  ASSERT_EQ(lines.size(), 4u);
  for (const plot::segment& s : lines) {
    EXPECT_DOUBLE_EQ(std::fabs(s.x0 - 1.5) + std::fabs(s.y0 - 1.5), 0.5);
    EXPECT_DOUBLE_EQ(std::fabs(s.x1 - 1.5) + std::fabs(s.y1 - 1.5), 0.5);
  }
  // Smoothing keeps the sum, and spreads the peak to its neighbours.
  const std::vector<double> smooth = plot::smoothed(grid, 3);
  double sum = 0;
  for (const double v : smooth) sum += v;
  EXPECT_DOUBLE_EQ(sum, 1.0);
  EXPECT_DOUBLE_EQ(smooth[4], 0.25);
  EXPECT_DOUBLE_EQ(smooth[1], 0.125);
}

}  // namespace
}  // namespace plot_geometry_test
