// Averages, centring and covariances of the selected rows, in the extended
// format: no rows, one, two, and sums that need its bits.
#include "hueprep/analysis/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace statistics_test {
namespace {

TEST(Statistics, NoRows) {
  float var[1][4] = {{1, 2, 3, 4}};
  double avg[4], cov[4][4];
  hueprep::centre_colours(var, 0, avg);
  hueprep::covariances(var, 0, cov);
  for (int j = 0; j < 4; ++j) {
    EXPECT_TRUE(std::isnan(avg[j]));
    EXPECT_EQ(var[0][j], static_cast<float>(j + 1));
    for (int l = 0; l < 4; ++l) {
      EXPECT_EQ(cov[j][l], 0.0);
      EXPECT_TRUE(std::signbit(cov[j][l]));
    }
  }
}

TEST(Statistics, OneRow) {
  float var[1][4] = {{0.1f, -2.5f, 3.0f, 7.25f}};
  double avg[4], cov[4][4];
  hueprep::centre_colours(var, 1, avg);
  hueprep::covariances(var, 1, cov);
  EXPECT_EQ(avg[0], static_cast<double>(0.1f));
  EXPECT_EQ(avg[3], 7.25);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(var[0][j], 0.0f);
    for (int l = 0; l < 4; ++l) EXPECT_TRUE(std::isnan(cov[j][l]));
  }
}

TEST(Statistics, TwoRows) {
  float var[2][4] = {{1, 2, 3, 4}, {3, 2, 1, 0}};
  double avg[4], cov[4][4];
  hueprep::centre_colours(var, 2, avg);
  hueprep::covariances(var, 2, cov);
  for (double a : avg) EXPECT_EQ(a, 2.0);
  const float centred[2][4] = {{-1, 0, 1, 2}, {1, 0, -1, -2}};
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(var[k][j], centred[k][j]);
  const double expected[4][4] = {{2, 0, -2, -4}, {0, 0, 0, 0}, {-2, 0, 2, 4}, {-4, 0, 4, 8}};
  for (int j = 0; j < 4; ++j)
    for (int l = 0; l < 4; ++l) EXPECT_EQ(cov[j][l], expected[j][l]) << j << l;
}

TEST(Statistics, SumsKeepTheExtendedFormat) {
  // In double, -2^30 + x would lose x's low bits before +2^30 takes the
  // large part away again; the extended sum keeps them.
  const float x = 0.123456789f;
  float var[3][4] = {{-0x1p30f, 0, 0, 0}, {x, 0, 0, 0}, {0x1p30f, 0, 0, 0}};
  double avg[4];
  hueprep::centre_colours(var, 3, avg);
  EXPECT_EQ(avg[0], static_cast<double>(static_cast<long double>(x) / 3));
  EXPECT_NE(avg[0], (-0x1p30 + x + 0x1p30) / 3);
}

// The sums carried in steps over runs of rows, cut anywhere, give the
// whole's averages, centred rows and covariances to the last bit: rows whose
// sums need the extended format's bits (large and small values mixed).
TEST(Statistics, SumsCarriedOverRunsGiveTheWhole) {
  std::vector<float> values;
  for (int k = 0; k < 40; ++k)
    for (int j = 0; j < 4; ++j)
      values.push_back(static_cast<float>((k % 3 == 0 ? 0x1p24 : 1.0) * (0.37 * k - 3.1 * j) +
                                          1.0 / (k + j + 1)));
  const std::int64_t n = 40;
  auto rows = [](std::vector<float>& v) { return reinterpret_cast<float(*)[4]>(v.data()); };
  std::vector<float> whole = values;
  double avg[4], cov[4][4];
  hueprep::centre_colours(rows(whole), n, avg);
  hueprep::covariances(rows(whole), n, cov);
  const std::vector<std::vector<std::int64_t>> cuts = {
      {0, 40}, {0, 0, 40}, {0, 1, 40}, {0, 13, 14, 39, 40}, {0, 20, 20, 40, 40}};
  for (const auto& cut : cuts) {
    std::vector<float> runs = values;
    hueprep::colour_sums sums;
    for (std::size_t r = 1; r < cut.size(); ++r)
      hueprep::add_colours(rows(runs), cut[r - 1], cut[r], sums);
    double run_avg[4];
    hueprep::averages(sums, n, run_avg);
    hueprep::product_sums products;
    for (std::size_t r = 1; r < cut.size(); ++r) {
      hueprep::subtract_averages(rows(runs), cut[r - 1], cut[r], run_avg);
      hueprep::add_products(rows(runs), cut[r - 1], cut[r], products);
    }
    double run_cov[4][4];
    hueprep::covariances_of(products, n, run_cov);
    EXPECT_EQ(std::memcmp(run_avg, avg, sizeof avg), 0) << cut.size();
    EXPECT_EQ(std::memcmp(run_cov, cov, sizeof cov), 0) << cut.size();
    EXPECT_EQ(runs, whole) << cut.size();
  }
  // Carried as doubles instead, the sums would lose bits between two runs:
  // 2^30 + x in the first, -2^30 in the second.
  const float x = 0.123456789f;
  float bits[3][4] = {{0x1p30f, 0, 0, 0}, {x, 0, 0, 0}, {-0x1p30f, 0, 0, 0}};
  hueprep::colour_sums carried, as_double;
  hueprep::add_colours(bits, 0, 2, carried);
  as_double = carried;
  for (long double& s : as_double.sum) s = static_cast<double>(s);
  hueprep::add_colours(bits, 2, 3, carried);
  hueprep::add_colours(bits, 2, 3, as_double);
  EXPECT_EQ(carried.sum[0], static_cast<long double>(x));
  EXPECT_NE(as_double.sum[0], static_cast<long double>(x));
}

}  // namespace
}  // namespace statistics_test
