#pragma once
// Magnitudes and their errors from fluxes, as the surveys define them:
// SDSS's asinh magnitudes (Lupton, Gunn & Szalay 1999) or Pogson's for
// fluxes in nanomaggies, and AB magnitudes for fluxes in nanojanskys. All
// in double; a flux or error that has no magnitude gives NaN.
#include <limits>

namespace hueprep::numbers {

enum class flux_scale {
  nanomaggies_asinh,   // m = -(2.5 / ln 10) (asinh(f / 2b) + ln b), f in maggies
  nanomaggies_pogson,  // m = 22.5 - 2.5 log10 f
  nanojansky,          // m = 31.4 - 2.5 log10 f
};

// SDSS's softening parameter b of band 0..4 (u, g, r, i, z), in maggies.
constexpr double asinh_softening(int band) {
  constexpr double softening[5] = {1.4e-10, 0.9e-10, 1.2e-10, 1.8e-10, 7.4e-10};
  return softening[band];
}

// An estimate of the square of the magnitude error that
// flux_magnitude_error gives (flux_magnitude_error_from_inverse_variance's
// when `inverse_variance`), for telling quickly that an object is turned
// away: no root, and a division only. Where it is a number, it is within
// 2^-48 of that error's square, however the error was rounded on its way;
// NaN where that cannot be promised (a numerator or denominator outside
// [2^-400, 2^400], a NaN). It makes no check for a flux or error that has
// no magnitude: those are missing, whatever it says.
inline double flux_magnitude_error_squared(flux_scale scale, int band, double flux, double error,
                                           bool inverse_variance) {
  // The square of the double 2.5 / ln 10 the errors are computed with.
  constexpr double pogson_squared = 1.1788231063225867;
  double denominator = flux * flux;
  if (scale == flux_scale::nanomaggies_asinh) {
    const double two_b = 2e9 * asinh_softening(band);  // in nanomaggies
    denominator += two_b * two_b;
  }
  double numerator = pogson_squared;
  if (inverse_variance)
    denominator *= error;
  else
    numerator *= error * error;
  // Both in range (a NaN is not): each is then a few roundings from its
  // exact value, as the error's own steps are.
  const auto in_range = [](double x) { return x >= 0x1p-400 && x <= 0x1p400; };
  if (!(in_range(numerator) && in_range(denominator)))
    return std::numeric_limits<double>::quiet_NaN();
  return numerator / denominator;
}

// The magnitude of `flux` in band 0..4: NaN where there is none (a flux of
// 0 or less on a Pogson scale, a NaN or infinite flux).
double flux_magnitude(flux_scale scale, int band, double flux);

// The magnitude's error from the flux's, `sigma` (>= 0), propagated to
// first order: (2.5 / ln 10) sigma / f on a Pogson scale, (2.5 / ln 10)
// sigma / hypot(f, 2b) on SDSS's asinh scale (both in maggies). NaN
// where the magnitude has none, or sigma is negative or NaN.
double flux_magnitude_error(flux_scale scale, int band, double flux, double sigma);

// The same from the flux's inverse variance, ivar = 1 / sigma^2: NaN when
// ivar is not above 0 (no measurement) or NaN. One square root and one
// division, (2.5 / ln 10) / sqrt(ivar f^2) and the like, where the sigma
// first would take two of each.
double flux_magnitude_error_from_inverse_variance(flux_scale scale, int band, double flux,
                                                  double inverse_variance);

// The flux's error from its inverse variance: 1 / sqrt(ivar); NaN when
// ivar is not above 0 (no measurement) or NaN.
double sigma_from_inverse_variance(double inverse_variance);

}  // namespace hueprep::numbers
