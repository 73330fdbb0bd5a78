// One object's colour indices and their errors, and the maximum error it is
// selected by: the worked example, the magnitude and error limits, and the
// extended arithmetic that decides objects at the limit.
#include "hueprep/select/colours.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace colours_test {
namespace {

using hueprep::form_colours;

constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();

struct object {
  float u = 20.0f, g = 19.0f, r = 18.5f, i = 18.3f, z = 18.2f;
  float su = 0.03f, sg = 0.03f, sr = 0.03f, si = 0.03f, sz = 0.03f;
  bool select(float max_error, float colour[4], float error[4]) const {
    const float record[10] = {u, su, g, sg, r, sr, i, si, z, sz};
    return form_colours(record, hueprep::error_limit(max_error), colour, error);
  }
  bool select(float max_error) const {
    float c[4], e[4];
    return select(max_error, c, e);
  }
};

TEST(Colours, WorkedExample) {
  float c[4], e[4];
  ASSERT_TRUE(object{}.select(0.05f, c, e));
  // The differences below are exact in double, so rounding them once to
  // single gives the colour that extended arithmetic must give.
  EXPECT_EQ(c[0], static_cast<float>(20.0 - 1.32f - 19.0));      // -0.32
  EXPECT_EQ(c[1], static_cast<float>(19.0 - 18.5 - 0.45f));      // 0.05
  EXPECT_EQ(c[2], static_cast<float>(19.0 - 18.3f - 0.55f));     // 0.15
  const double z_offset = -0.5900000333786010742;                // bits 0xBF170A3E
  EXPECT_EQ(c[3], static_cast<float>(19.0 - 18.2f + z_offset));  // 0.21
  for (float x : e) EXPECT_NEAR(x, 0.0424264, 1e-6);
  EXPECT_FALSE(object{}.select(0.04f));
}

TEST(Colours, MagnitudeLimit) {
  for (float object::*band : {&object::u, &object::g, &object::r, &object::i, &object::z}) {
    object o;
    o.*band = 99.0f;
    EXPECT_FALSE(o.select(1.0f));
    o.*band = nan_value;
    EXPECT_FALSE(o.select(1.0f));
    o.*band = 98.99f;
    EXPECT_TRUE(o.select(1.0f));
  }
}

TEST(Colours, ErrorLimit) {
  float c[4], e[4];
  object o;
  o.sz = 0.05f;
  ASSERT_TRUE(o.select(1.0f, c, e));
  const float largest = e[3];
  EXPECT_TRUE(o.select(largest));  // equal to the maximum passes
  EXPECT_FALSE(o.select(std::nextafter(largest, 0.0f)));
  EXPECT_FALSE(o.select(-1.0f));
  o.su = nan_value;  // a NaN error passes
  EXPECT_TRUE(o.select(largest));
  object exact;
  exact.su = exact.sg = exact.sr = exact.si = exact.sz = 0.0f;
  EXPECT_TRUE(exact.select(0.0f));
  EXPECT_FALSE(object{}.select(0.0f));
}

// The selection compares sums of squares with a threshold found once; it
// must decide exactly as comparing each rounded square root would.
TEST(Colours, ThresholdDecidesAsTheRoundedRoots) {
  std::mt19937 rng(29);
  auto random_float = [&] {
    switch (rng() % 4) {
      case 0:
        return std::bit_cast<float>(static_cast<std::uint32_t>(rng()) &
                                    0x7fffffffu);  // any magnitude
      case 1:
        return static_cast<float>(rng() % 100000) / 100000.0f;
      default:
        return std::ldexp(static_cast<float>(rng() % 1000000) / 1e6f,
                          -static_cast<int>(rng() % 20));
    }
  };
  for (int n = 0; n < 3000; ++n) {
    float max_error = random_float();
    if (n % 7 == 0) max_error = 0.0f;
    if (n % 11 == 0) max_error = std::numeric_limits<float>::max();
    const hueprep::error_limit limit(max_error);
    for (int k = 0; k < 200; ++k) {
      object o;
      o.su = random_float();
      o.sg = random_float();
      // Errors at the maximum and one unit either side of it, now and then.
      const long double root = static_cast<long double>(max_error);
      if (k % 3 == 0)
        o.su = static_cast<float>(std::sqrt(root * root - static_cast<long double>(o.sg) * o.sg));
      if (k % 5 == 0) o.su = std::nextafter(o.su, k % 2 ? 0.0f : 1.0f);
      o.sr = o.si = o.sz = 0.0f;
      const float direct = static_cast<float>(
          std::sqrt(static_cast<long double>(o.su) * o.su + static_cast<long double>(o.sg) * o.sg));
      const float zero_band = static_cast<float>(std::sqrt(static_cast<long double>(o.sg) * o.sg));
      const bool expected = !(direct > max_error) && !(zero_band > max_error);
      const float record[10] = {o.u, o.su, o.g, o.sg, o.r, o.sr, o.i, o.si, o.z, o.sz};
      float c[4], e[4];
      ASSERT_EQ(hueprep::form_colours(record, limit, c, e), expected)
          << std::hexfloat << "max " << max_error << " su " << o.su << " sg " << o.sg;
      if (expected) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(e[0]), std::bit_cast<std::uint32_t>(direct));
      }
    }
  }
}

// The early turn-away on the u error never turns away an object that the
// full test keeps, over random errors around the limit.
TEST(Colours, UErrorBeyondOnlyWhenErrorsAreNotWithin) {
  std::mt19937 rng(17);
  long beyond = 0;
  for (const float max_error : {0.0f, 0.05f, 0.1f, 1e-20f, 3e38f}) {
    const hueprep::error_limit limit(max_error);
    for (int n = 0; n < 200000; ++n) {
      float record[10] = {20, 0, 19, 0, 18, 0, 18, 0, 17, 0};
      for (int k = 1; k < 10; k += 2)
        record[k] =
            std::ldexp(static_cast<float>(rng() % 4096) / 4096.0f, -static_cast<int>(rng() % 8)) *
            (max_error > 1e30f ? 1e38f : max_error * 2 + 1e-30f);
      if (hueprep::u_error_beyond(record, limit)) {
        ++beyond;
        EXPECT_FALSE(hueprep::errors_within(record, limit)) << record[1] << ' ' << record[3];
      }
    }
  }
  EXPECT_GT(beyond, 100000);
}

// Sums that fall within a few units of the 53rd bit of the threshold, where
// a sum taken in double may lie on the other side of it than the extended
// sum: the quick decision in double must leave those to the exact test.
TEST(Colours, SumsAtTheThresholdAreDecidedExactly) {
  std::mt19937 rng(31);
  int crossing = 0;
  for (int n = 0; n < 2000; ++n) {
    const float max_error =
        std::ldexp(0.5f + static_cast<float>(rng() % 1000000) / 2e6f, -static_cast<int>(rng() % 8));
    const hueprep::error_limit limit(max_error);
    const long double t = limit.squared;
    float sb = static_cast<float>(std::sqrt(t));
    while (static_cast<long double>(sb) * sb >= t) sb = std::nextafter(sb, 0.0f);
    for (int k = 0; k < 50; ++k, sb = std::nextafter(sb, 0.0f)) {
      const long double sb2 = static_cast<long double>(sb) * sb;
      float sg = static_cast<float>(std::sqrt(t - sb2));
      for (int j = 0; j < 4; ++j) sg = std::nextafter(sg, 0.0f);
      for (int j = 0; j < 8; ++j, sg = std::nextafter(sg, 1.0f)) {
        const long double sum = sb2 + static_cast<long double>(sg) * sg;
        const double quick = static_cast<double>(sb) * sb + static_cast<double>(sg) * sg;
        crossing += (quick < static_cast<double>(t)) != (sum < t);
        const bool expected = !(static_cast<float>(std::sqrt(sum)) > max_error);
        const float record[10] = {20.0f, sb, 19.0f, sg, 18.5f, 0.0f, 18.3f, 0.0f, 18.2f, 0.0f};
        ASSERT_EQ(hueprep::errors_within(record, limit), expected)
            << std::hexfloat << "max " << max_error << " sb " << sb << " sg " << sg;
      }
    }
  }
  EXPECT_GT(crossing, 0) << "no sum where double and extended sums part at the threshold";
}

TEST(Colours, ErrorIsRoundedOnceFromExtended) {
  // sqrt(0.09299^2 + 0.01123^2) rounded through double lands one unit low.
  object o;
  o.su = 0.09299f;
  o.sg = 0.01123f;
  float c[4], e[4];
  o.select(1.0f, c, e);
  EXPECT_EQ(e[0], 0.093665652f);
}

}  // namespace
}  // namespace colours_test
