#include "hueprep/colours.h"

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

// Error of a colour from the errors of its two bands, computed in extended
// precision and rounded once to a single.
float colour_error(float band, float g) {
  const long double b = band, gg = g;
  return static_cast<float>(std::sqrt(b * b + gg * gg));
}

}  // namespace

bool form_colours(const float record[10], float max_error, float colour[4], float error[4]) {
  const float u = record[0], g = record[2], r = record[4], i = record[6], z = record[8];
  if (!(u < magnitude_limit && g < magnitude_limit && r < magnitude_limit &&
        i < magnitude_limit && z < magnitude_limit))
    return false;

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

  const float sigma_g = record[3];
  error[0] = colour_error(record[1], sigma_g);
  error[1] = colour_error(record[5], sigma_g);
  error[2] = colour_error(record[7], sigma_g);
  error[3] = colour_error(record[9], sigma_g);
  return !(error[0] > max_error || error[1] > max_error || error[2] > max_error ||
           error[3] > max_error);
}

}  // namespace hueprep
