// ordperm_ against std::sort of (value, index) pairs and against the plain
// selection sort, on magnitudes rounded to 0.01 between 14 and 24 (heavy
// ties), the case a photometric catalogue gives.
#include <benchmark/benchmark.h>
#include <ordperm.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "selection_order.h"

namespace {

// The fixed seed gives every benchmark of one size the same input. The integers 1400 to 2400
// become 14.00 to 24.00, so there are 1001 possible values, and 300,000 rows hold about 300 of
// each.
std::vector<float> magnitudes(std::size_t n) {
  std::mt19937 rng(42);
  std::vector<float> a(n);
  for (float& x : a) x = static_cast<float>(1400 + rng() % 1001) / 100.0f;
  return a;
}

void ordperm(benchmark::State& state) {
  const auto a = magnitudes(static_cast<std::size_t>(state.range(0)));
  std::vector<std::int32_t> idx(a.size());
  const auto n = static_cast<std::int32_t>(a.size());
  for (auto _ : state) {
    ordperm_(&n, a.data(), idx.data());
    benchmark::DoNotOptimize(idx.data());
  }
}

void std_sort_pairs(benchmark::State& state) {
  const auto a = magnitudes(static_cast<std::size_t>(state.range(0)));
  std::vector<std::pair<float, std::int32_t>> pairs(a.size());
  for (auto _ : state) {
    // The refill belongs inside the timed loop: the sort leaves pairs in order, and without it
    // later iterations would sort sorted data. Equal values compare by their 1-based index, so
    // ties keep their input order.
    for (std::size_t k = 0; k < a.size(); ++k) pairs[k] = {a[k], static_cast<std::int32_t>(k + 1)};
    std::sort(pairs.begin(), pairs.end());
    benchmark::DoNotOptimize(pairs.data());
  }
}

void plain_selection(benchmark::State& state) {
  const auto a = magnitudes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(selection_order(a));
}

}  // namespace

BENCHMARK(ordperm)->Arg(16)->Arg(64)->Arg(100)->Arg(101)->Arg(128)->Arg(300000)->Arg(1000000)->Unit(
    benchmark::kMicrosecond);
BENCHMARK(std_sort_pairs)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(plain_selection)
    ->Arg(16)
    ->Arg(64)
    ->Arg(100)
    ->Arg(101)
    ->Arg(128)
    ->Unit(benchmark::kMicrosecond);
// A selection sort makes n(n-1)/2 comparisons, about 45 billion here, so one iteration is fixed
// instead of letting the library choose the count.
BENCHMARK(plain_selection)->Arg(300000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
