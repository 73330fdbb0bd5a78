/*
 * Tests ordperm_, which writes into idx the 1-based positions that put an array in ascending
 * order. Calls on whole vectors go through a helper that also checks the floating-point flags,
 * while non-positive counts are passed to ordperm_ directly. Hand-worked cases fix the order of
 * ties and NaN. Larger arrays, from a seeded generator and so the same on each run with a given
 * library, are compared with selection_order, also when several threads call at once.
 */
#include <gtest/gtest.h>
#include <ordperm.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "selection_order.h"
#include "sweeps.h"

namespace {

constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Every call also checks that a quiet NaN raised no invalid operation: a
// caller that traps it (gfortran -ffpe-trap=invalid) would die of SIGFPE.
std::vector<std::int32_t> order(const std::vector<float>& a) {
  // No valid position is -7, so an entry the call leaves unwritten shows up in the comparison.
  std::vector<std::int32_t> idx(a.size(), -7);
  const auto n = static_cast<std::int32_t>(a.size());
  // The flags are sticky and belong to the calling thread: cleared here, they tell of this call
  // alone, even while other threads sort.
  std::feclearexcept(FE_ALL_EXCEPT);
  ordperm_(&n, a.data(), idx.data());
  EXPECT_FALSE(std::fetestexcept(FE_INVALID)) << "n " << n;
  return idx;
}

// Ties follow the swaps of a selection sort, not input order: for 2, 2, 1 the first swap exchanges
// positions 1 and 3, giving 3, 2, 1 where a stable sort would give 3, 1, 2.
TEST(Ordperm, WorkedExamples) {
  struct Case {
    std::vector<float> a;
    std::vector<std::int32_t> idx;
  } cases[] = {
      {{5.0f}, {1}},
      {{3.0f, 1.0f, 2.0f}, {2, 3, 1}},
      {{2.0f, 2.0f, 1.0f}, {3, 2, 1}},
      {{1.0f, 2.0f, 1.0f}, {1, 3, 2}},
      {{nan_value, 1.0f}, {1, 2}},
      {{0.0f, -0.0f, -1.0f}, {3, 2, 1}},  // -0 and +0 are equal
  };
  for (const auto& c : cases) EXPECT_EQ(order(c.a), c.idx);
}

TEST(Ordperm, NonPositiveCountLeavesIdxUntouched) {
  const float a[2] = {2.0f, 1.0f};
  for (std::int32_t n : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
    std::int32_t idx[2] = {-7, -8};
    ordperm_(&n, a, idx);
    EXPECT_EQ(idx[0], -7);
    EXPECT_EQ(idx[1], -8);
  }
}

// Arrays drawn from a small pool (many ties), with NaN, signed zeros,
// infinities and subnormals mixed in, in random, sorted and reversed order.
std::vector<float> draw(std::mt19937& rng, std::size_t n, int shape) {
  const float pool[] = {nan_value, -nan_value, 0.0f,          -0.0f,          inf,  -inf, 1e-45f,
                        -1e-45f,   1e-40f,     3.4028235e38f, -3.4028235e38f, 1.0f, 2.0f, -2.0f};
  // With 5 distinct values, the draws outside the pool are -3, -2.75, -2.5, -2.25 and -2.
  const int distinct = 1 + static_cast<int>(rng() % 50);
  std::vector<float> a(n);
  for (float& x : a) {
    const auto pick = rng() % 100;
    if (pick < 10)
      x = pool[rng() % std::size(pool)];
    else
      x = static_cast<float>(static_cast<int>(rng() % static_cast<unsigned>(distinct))) * 0.25f -
          3.0f;
  }
  if (shape == 1) std::sort(a.begin(), a.end(), [](float x, float y) { return x < y; });
  if (shape == 2) std::sort(a.begin(), a.end(), [](float x, float y) { return x > y; });
  if (shape == 3)
    std::replace_if(
        a.begin(), a.end(), [](float x) { return std::isnan(x); }, 1.0f);
  return a;
}

TEST(Ordperm, SameAsTheSelectionSortOnRandomArrays) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 3000; ++trial) {
    // Trials 0 to 199 take each length from 0 to 199 once; the next 2700 stay below 300 and the
    // last 100 below 3000.
    const std::size_t n =
        trial < 200 ? static_cast<std::size_t>(trial) : rng() % (trial < 2900 ? 300 : 3000);
    const std::vector<float> a = draw(rng, n, trial % 4);
    ASSERT_EQ(order(a), selection_order(a)) << "trial " << trial << ", n " << n;
  }
}

TEST(Ordperm, SameAsTheSelectionSortOnDistinctAndEqualValues) {
  std::mt19937 rng(5);
  for (std::size_t n : {100u, 101u, 1000u, 2500u}) {
    std::vector<float> distinct(n), equal(n, 7.5f), all_nan(n, nan_value);
    for (std::size_t k = 0; k < n; ++k) distinct[k] = static_cast<float>(rng());
    for (const auto& a : {distinct, equal, all_nan}) ASSERT_EQ(order(a), selection_order(a)) << n;
  }
}

TEST(Ordperm, ConcurrentCallsOnDifferentArrays) {
  std::mt19937 rng(9);
  std::vector<std::vector<float>> arrays;
  // The plain selection sort that checks them is quadratic: smaller arrays
  // under the sanitizers.
  const std::size_t size = hueprep_test::sanitized ? 5000 : 20000;
  for (int t = 0; t < 4; ++t) arrays.push_back(draw(rng, size, t % 4));
  // Sized before the threads start, so each writes only its own element and no lock is needed.
  std::vector<std::vector<std::int32_t>> results(arrays.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < arrays.size(); ++t)
    threads.emplace_back([&, t] {
      for (int repeat = 0; repeat < 5; ++repeat) results[t] = order(arrays[t]);
    });
  for (auto& t : threads) t.join();
  for (std::size_t t = 0; t < arrays.size(); ++t) EXPECT_EQ(results[t], selection_order(arrays[t]));
}

}  // namespace
