#pragma once
// The density's own contours, as corner.py draws them: on a 2-D histogram
// (lightly smoothed), the lines about the densest bins that together hold
// 39.3 % and 86.5 % of the objects -- where a 2-D normal's 1 and 2 sigma
// ellipses would be, wherever the population is not normal.
#include <vector>

namespace hueprep::plot {

// A histogram of n x n bins smoothed by a [1 2 1] / 4 kernel along each
// axis (the edges reflected), so that the contours follow the density, not
// each bin's count: grid[y * n + x].
std::vector<double> smoothed(const std::vector<double>& grid, int n);

// The level whose contour encloses `fraction` of the grid's sum, as
// corner.py finds it: the least value among the densest bins whose
// cumulative share is at most `fraction` (the densest bin when none is).
// 0 for an empty grid.
double level_holding(const std::vector<double>& grid, double fraction);

// A line segment, in bin units: x and y from 0 to n, bin b's centre at b + 0.5.
struct segment {
  double x0, y0, x1, y1;
};

// The segments where the grid, taken at its bins' centres, crosses `level`
// (marching squares; a saddle decided by the mean of its four corners).
void contour_segments(const std::vector<double>& grid, int n, double level,
                      std::vector<segment>& out);

}  // namespace hueprep::plot
