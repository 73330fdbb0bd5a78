#pragma once
// Magnitudes and their errors from fluxes, as the surveys define them:
// SDSS's asinh magnitudes (Lupton, Gunn & Szalay 1999) or Pogson's for
// fluxes in nanomaggies, and AB magnitudes for fluxes in nanojanskys. All
// in double; a flux or error that has no magnitude gives NaN.

namespace hueprep::numbers {

enum class flux_scale {
  nanomaggies_asinh,   // m = -(2.5 / ln 10) (asinh(f / 2b) + ln b), f in maggies
  nanomaggies_pogson,  // m = 22.5 - 2.5 log10 f
  nanojansky,          // m = 31.4 - 2.5 log10 f
};

// SDSS's softening parameter b of band 0..4 (u, g, r, i, z), in maggies.
double asinh_softening(int band);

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
