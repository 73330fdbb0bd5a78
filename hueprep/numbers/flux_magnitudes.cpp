#include "hueprep/numbers/flux_magnitudes.h"

#include <cmath>
#include <limits>

namespace hueprep::numbers {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// 2.5 / ln 10: the magnitudes of one e-folding of flux.
const double pogson = 2.5 / std::log(10.0);

constexpr double maggies_per_nanomaggy = 1e-9;

// ln b of each band, taken once.
struct log_softening {
  double value[5];
  log_softening() {
    for (int b = 0; b < 5; ++b) value[b] = std::log(asinh_softening(b));
  }
};
const log_softening ln_b;

// sqrt(f^2 + (2b)^2), f in maggies: hypot, which is slow, only where f * f
// would overflow.
double asinh_norm(double f, double two_b) {
  // Below 1e150 the square stays under 1e300, within a double's range. A tiny f may square to zero
  // harmlessly, since the square of two_b, at least 3e-20, dominates.
  return std::fabs(f) < 1e150 ? std::sqrt(f * f + two_b * two_b) : std::hypot(f, two_b);
}

}  // namespace

double flux_magnitude(flux_scale scale, int band, double flux) {
  if (!std::isfinite(flux)) return nan;
  switch (scale) {
    case flux_scale::nanomaggies_asinh: {
      const double b = asinh_softening(band), x = flux * maggies_per_nanomaggy;
      const double y = x / (2 * b);
      // Where x / 2b overflows, asinh is ln 2|x / 2b| to the last bit:
      // ln |x| - ln b, which does not.
      const double a = std::isinf(y) ? std::copysign(std::log(std::fabs(x)) - ln_b.value[band], x)
                                     : std::asinh(y);
      return -pogson * (a + ln_b.value[band]);
    }
    case flux_scale::nanomaggies_pogson:
      return flux > 0 ? 22.5 - 2.5 * std::log10(flux) : nan;
    case flux_scale::nanojansky:
      return flux > 0 ? 31.4 - 2.5 * std::log10(flux) : nan;
  }
  return nan;
}

double flux_magnitude_error(flux_scale scale, int band, double flux, double sigma) {
  // The negated test also catches a NaN sigma, for which sigma >= 0 is false.
  if (!std::isfinite(flux) || !(sigma >= 0)) return nan;
  if (scale == flux_scale::nanomaggies_asinh) {
    const double f = flux * maggies_per_nanomaggy, two_b = 2 * asinh_softening(band);
    return pogson * (sigma * maggies_per_nanomaggy) / asinh_norm(f, two_b);
  }
  // The flux unit cancels in the ratio, so one formula serves both Pogson scales: flux 50 with
  // sigma 0.5 gives about 0.0109.
  return flux > 0 ? pogson * sigma / flux : nan;
}

double flux_magnitude_error_from_inverse_variance(flux_scale scale, int band, double flux,
                                                  double inverse_variance) {
  if (!std::isfinite(flux) || !(inverse_variance > 0)) return nan;
  if (scale == flux_scale::nanomaggies_asinh) {
    // sigma = 1 / sqrt(ivar) nanomaggies: (2.5 / ln 10) 1e-9 / (sqrt(ivar) |f, 2b|).
    const double f = flux * maggies_per_nanomaggy, two_b = 2 * asinh_softening(band);
    return pogson * maggies_per_nanomaggy / (std::sqrt(inverse_variance) * asinh_norm(f, two_b));
  }
  // An inverse variance of 4 with flux 50 gives 1.0857 / (2 * 50), the same 0.0109 as sigma 0.5.
  return flux > 0 ? pogson / (std::sqrt(inverse_variance) * flux) : nan;
}

double sigma_from_inverse_variance(double inverse_variance) {
  return inverse_variance > 0 ? 1 / std::sqrt(inverse_variance) : nan;
}

}  // namespace hueprep::numbers
