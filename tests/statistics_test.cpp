// Averages, centring and covariances of the selected rows, in the extended
// format: no rows, one, two, and sums that need its bits.
#include "hueprep/analysis/statistics.h"

#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
