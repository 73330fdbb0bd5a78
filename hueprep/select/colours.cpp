#include "hueprep/select/colours.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace hueprep {
namespace {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the colour arithmetic needs the x87 extended format");

constexpr float magnitude_limit = 99.0f;

// Zero points subtracted from each band before colours are formed. The z
// offset is one unit in the last place beyond the single nearest to -0.59;
// the g-z index depends on that bit.
constexpr float u_offset = 1.32f;
constexpr float g_offset = 0.0f;
constexpr float r_offset = -0.45f;
constexpr float i_offset = -0.55f;
constexpr float z_offset = std::bit_cast<float>(std::uint32_t{0xBF170A3E});

// A colour error as stored: the square root of the extended sum of squares,
// rounded once to a single.
float rounded_root(long double sum_of_squares) {
  return static_cast<float>(std::sqrt(sum_of_squares));
}

}  // namespace

// rounded_root is monotonic (both roundings are), so the sums whose error
// exceeds the maximum are those from some least sum on; bisection over the
// extended reals finds it.
error_limit::error_limit(float max_error) {
  if (std::isnan(max_error) || max_error == std::numeric_limits<float>::infinity()) {
    squared = std::numeric_limits<long double>::quiet_NaN();  // no error exceeds it
  } else if (max_error < 0) {
    squared = -std::numeric_limits<long double>::infinity();  // every error exceeds it
  } else {
    // A finite single is below 2^128, so every sum from 2^260 on has an
    // infinite error.
    long double within = 0.0L, beyond = 0x1p260L;
    for (;;) {
      // Between two extended reals that are not neighbours the rounded
      // midpoint lies strictly inside; the test only guards termination.
      const long double middle = within / 2 + beyond / 2;
      if (!(within < middle && middle < beyond)) break;
      (rounded_root(middle) > max_error ? beyond : within) = middle;
    }
    squared = beyond;
  }
  // A double sum of two exact squares is within 2^-53 of the exact sum and
  // the extended one within 2^-64, so a margin of 2^-50 about the threshold
  // leaves no doubt. Far from overflow and underflow only.
  if (squared >= 0x1p-900L && squared <= 0x1p900L) {
    surely_within = static_cast<double>(squared * (1 - 0x1p-50L));
    surely_beyond = static_cast<double>(squared * (1 + 0x1p-50L));
  }
}

namespace {

// Sums of squares of the band errors, exact products in extended precision.
void error_sums(const float record[10], long double sums[4]) {
  const long double sg = record[3];
  const int band_error[4] = {1, 5, 7, 9};
  for (int j = 0; j < 4; ++j) {
    const long double sb = record[band_error[j]];
    sums[j] = sb * sb + sg * sg;
  }
}

// A NaN sum compares false: a NaN error passes.
bool sums_within(const long double sums[4], const error_limit& limit) {
  return !(sums[0] >= limit.squared || sums[1] >= limit.squared || sums[2] >= limit.squared ||
           sums[3] >= limit.squared);
}

}  // namespace

bool errors_within_exactly(const float record[10], const error_limit& limit) {
  long double sums[4];
  error_sums(record, sums);
  return sums_within(sums, limit);
}

double colour_offset(int j) {
  const float band_offset[4] = {u_offset, r_offset, i_offset, z_offset};
  // u-g is u's offset less g's; the others g's less their band's.
  const long double offset = j == 0 ? static_cast<long double>(u_offset) - g_offset
                                    : static_cast<long double>(g_offset) - band_offset[j];
  return static_cast<double>(offset);
}

bool form_colours(const float record[10], const error_limit& limit, float colour[4],
                  float error[4]) {
  const float u = record[0], g = record[2], r = record[4], i = record[6], z = record[8];
  if (!(u < magnitude_limit && g < magnitude_limit && r < magnitude_limit && i < magnitude_limit &&
        z < magnitude_limit))
    return false;
  if (!errors_within(record, limit)) return false;
  long double sums[4];
  error_sums(record, sums);
  for (int j = 0; j < 4; ++j) error[j] = rounded_root(sums[j]);

  // Corrected magnitudes stay in extended precision; only the indices are
  // rounded, once, to singles.
  const long double uc = u - static_cast<long double>(u_offset);
  const long double gc = g - static_cast<long double>(g_offset);
  const long double rc = r - static_cast<long double>(r_offset);
  const long double ic = i - static_cast<long double>(i_offset);
  const long double zc = z - static_cast<long double>(z_offset);
  colour[0] = static_cast<float>(uc - gc);
  colour[1] = static_cast<float>(gc - rc);
  colour[2] = static_cast<float>(gc - ic);
  colour[3] = static_cast<float>(gc - zc);
  return true;
}

}  // namespace hueprep
