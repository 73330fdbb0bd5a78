// The cost of the density's contours on --plot: the corner plot of
// 300,000 objects (two populations, as a survey's stars and quasars) drawn
// into a PNG with and without them, in turn, each drawing timed whole.
// Prints the medians of each and of their ratio.
//
//   build/bench/plot_bench [ROUNDS]     (default 15)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "hueprep/analysis/principal_components.h"
#include "hueprep/analysis/statistics.h"
#include "hueprep/output/plot/corner_plot.h"

using namespace hueprep;
using namespace hueprep::plot;

namespace {

// Sorts its own copy, so the caller's values keep their round order. An even count gives the upper
// of the two middle values: of 1, 2, 3, 4 it returns 3. v must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  constexpr std::int64_t rows = 300'000;
  colour_tables tables(rows);
  if (!tables.reserved()) return 1;
  std::mt19937 rng(11);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  for (std::int64_t k = 0; k < rows; ++k) {
    // Every fifth row, 60,000 in all, belongs to the population centred at -0.8 instead of 0.3.
    const bool second = k % 5 == 0;
    // One draw shared by the row's four colours, scaled from 0.25 for the first to 1.0 for the
    // fourth, which correlates them; the 0.08 term is scatter drawn anew for each colour.
    const float t = normal(rng);
    for (int j = 0; j < 4; ++j) {
      tables.colours[k][j] =
          (second ? -0.8f : 0.3f) + 0.25f * t * static_cast<float>(j + 1) + 0.08f * normal(rng);
      tables.errors[k][j] = 0.02f;
    }
  }
  double avg[4], cov[4][4];
  centre_colours(tables.colours, rows, avg);
  covariances(tables.colours, rows, cov);
  const principal_components pc = principal_axes(cov);
  const char* why;
  if (!load_plot_libraries(why)) {
    std::fprintf(stderr, "%s\n", why);
    return 1;
  }
  std::vector<double> with, without, ratio;
  for (int round = 0; round < rounds + 2; ++round) {
    double seconds[2];
    // Both variants are drawn in each round, so a slow drift in the machine's speed touches both
    // alike.
    for (const bool contours : {true, false}) {
      plot_data data{&tables, rows, avg, cov, &pc, "300000 objects", contours};
      plot_canvas canvas(plot_format::png);
      // The canvas and the descriptor are made before the clock starts, so neither is timed, and
      // /dev/null keeps disk speed out of the result.
      const int fd = ::open("/dev/null", O_WRONLY);
      const auto start = std::chrono::steady_clock::now();
      std::string failure;
      const bool drawn = draw_corner_plot(fd, canvas, data, failure);
      seconds[contours ? 0 : 1] =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      ::close(fd);
      if (!drawn) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
      }
    }
    if (round < 2) continue;  // warm-up rounds
    with.push_back(seconds[0]);
    without.push_back(seconds[1]);
    // Paired within the round: the median of these ratios need not equal the ratio of the two
    // medians.
    ratio.push_back(seconds[0] / seconds[1]);
  }
  std::printf("plot of %lld objects, PNG, medians of %d rounds in turn\n",
              static_cast<long long>(rows), rounds);
  std::printf("  with contours    %7.1f ms\n", 1000 * median(with));
  std::printf("  without contours %7.1f ms\n", 1000 * median(without));
  std::printf("  ratio            %7.3f\n", median(ratio));
}
