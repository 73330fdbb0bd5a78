/*
 * Turns a square histogram into contour lines in three separate steps that share no state: smooth
 * the bins, find the value that bounds a given share of the sum, and trace where the grid crosses
 * that value. All three read the grid row by row, and the tracing appends to the caller's list, so
 * several levels can be gathered in one vector.
 */
#include "hueprep/output/plot/density_contours.h"

#include <algorithm>
#include <cstddef>
#include <functional>

namespace hueprep::plot {

std::vector<double> smoothed(const std::vector<double>& grid, int n) {
  // Indices beyond an edge are clamped to the edge bin, which then counts twice: a row 4, 0, 0
  // becomes 3, 1, 0. This keeps the grid's sum unchanged.
  auto at = [n](int x, int y) {
    x = x < 0 ? 0 : x >= n ? n - 1 : x;
    y = y < 0 ? 0 : y >= n ? n - 1 : y;
    return static_cast<std::size_t>(y * n + x);
  };
  std::vector<double> across(grid.size()), both(grid.size());
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      across[at(x, y)] = (grid[at(x - 1, y)] + 2 * grid[at(x, y)] + grid[at(x + 1, y)]) / 4;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      both[at(x, y)] = (across[at(x, y - 1)] + 2 * across[at(x, y)] + across[at(x, y + 1)]) / 4;
  return both;
}

double level_holding(const std::vector<double>& grid, double fraction) {
  std::vector<double> sorted(grid);
  std::sort(sorted.begin(), sorted.end(), std::greater<>());
  double total = 0;
  for (const double v : sorted) total += v;
  // An all-zero grid also ends here, before the division by the total.
  if (sorted.empty() || !(total > 0)) return 0;
  double level = sorted[0], sum = 0;
  for (const double v : sorted) {
    sum += v;
    // With bins 5, 3, 2 and a fraction of 0.865 the shares run 0.5, 0.8, 1.0, so the level is 3.
    if (sum / total > fraction) break;
    level = v;
  }
  return level;
}

void contour_segments(const std::vector<double>& grid, int n, double level,
                      std::vector<segment>& out) {
  auto value = [&grid, n](int x, int y) { return grid[static_cast<std::size_t>(y * n + x)]; };
  // Where the edge from (xa, ya) to (xb, yb), valued a and b, crosses the level.
  auto cross = [level](double xa, double ya, double a, double xb, double yb, double b) {
    // Called only when one end is above the level and the other is not, so b - a is never zero.
    // For a = 1, b = 5 and level 2, t is 0.25.
    const double t = (level - a) / (b - a);
    return std::pair{xa + t * (xb - xa) + 0.5, ya + t * (yb - ya) + 0.5};
  };
  for (int y = 0; y + 1 < n; ++y) {
    for (int x = 0; x + 1 < n; ++x) {
      // The corners counter-clockwise from the lower left.
      const double v[4] = {value(x, y), value(x + 1, y), value(x + 1, y + 1), value(x, y + 1)};
      const double cx[4] = {0, 1, 1, 0}, cy[4] = {0, 0, 1, 1};
      int inside = 0;
      // Bit c is set when corner c is strictly above the level; a corner equal to it counts as
      // outside. Masks 0 and 15 have no crossing.
      for (int c = 0; c < 4; ++c) inside |= (v[c] > level ? 1 : 0) << c;
      if (inside == 0 || inside == 15) continue;
      // The crossings of the four edges (edge e from corner e to e + 1).
      std::pair<double, double> at[4];
      bool crossed[4];
      for (int e = 0; e < 4; ++e) {
        const int f = (e + 1) % 4;
        crossed[e] = (v[e] > level) != (v[f] > level);
        if (crossed[e]) at[e] = cross(x + cx[e], y + cy[e], v[e], x + cx[f], y + cy[f], v[f]);
      }
      auto add = [&out, &at](int a, int b) {
        out.push_back({at[a].first, at[a].second, at[b].first, at[b].second});
      };
      if (inside == 5 || inside == 10) {
        // A saddle: corners 0 and 2 above (5) or 1 and 3 (10); joined when
        // the centre is above too.
        const bool centre_above = (v[0] + v[1] + v[2] + v[3]) / 4 > level;
        // Edges 0, 1 and 2, 3 cut off corners 1 and 3; the other pairing cuts off corners 0 and 2.
        // The corners cut off are the high ones when the centre is low, and the low ones when it
        // is high.
        if ((inside == 5) == centre_above) {
          add(0, 1);
          add(2, 3);
        } else {
          add(3, 0);
          add(1, 2);
        }
        continue;
      }
      // Outside the saddles, a mixed cell has exactly two crossed edges, so both ends are always
      // filled.
      int ends[2], count = 0;
      for (int e = 0; e < 4 && count < 2; ++e)
        if (crossed[e]) ends[count++] = e;
      add(ends[0], ends[1]);
    }
  }
}

}  // namespace hueprep::plot
