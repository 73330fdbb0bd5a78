#pragma once
// What a table's ten columns hold: magnitudes with their errors, or fluxes
// with their errors or inverse variances, in the survey's unit.

namespace hueprep {

enum class column_values {
  magnitudes,
  nanomaggies,  // SDSS's fluxes: 1 nanomaggy is 22.5 mag
  nanojansky,   // Rubin's: AB magnitudes, 1 nJy is 31.4 mag
};

// What a flux's error column holds.
enum class flux_errors { sigma, inverse_variance };

// The magnitudes of fluxes in nanomaggies: SDSS's asinh magnitudes, or
// Pogson's.
enum class magnitude_system { asinh, pogson };

struct photometry {
  column_values values = column_values::magnitudes;
  flux_errors errors = flux_errors::sigma;
};

}  // namespace hueprep
