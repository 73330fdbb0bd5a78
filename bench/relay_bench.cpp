// What one rank adds to the relay of the sums, per row: the extended sums
// of the four colours, the centring, and the ten sums of the centred
// products, over rows in memory -- the work hueprep-mpi's relay passes from
// rank to rank, which runs once over every selected row, one rank after
// the other.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "hueprep/analysis/statistics.h"

namespace {

void relay_rows(benchmark::State& state) {
  const auto n = static_cast<std::int64_t>(state.range(0));
  std::mt19937 rng(7);
  std::normal_distribution<float> colour(0.5f, 0.3f);
  std::vector<float> values(static_cast<std::size_t>(4 * n));
  for (float& v : values) v = colour(rng);
  auto* rows = reinterpret_cast<float(*)[4]>(values.data());
  for (auto _ : state) {
    hueprep::colour_sums sums;
    hueprep::add_colours(rows, 0, n, sums);
    double avg[4];
    hueprep::averages(sums, n, avg);
    hueprep::subtract_averages(rows, 0, n, avg);
    hueprep::product_sums products;
    hueprep::add_products(rows, 0, n, products);
    benchmark::DoNotOptimize(products);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(relay_rows)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
