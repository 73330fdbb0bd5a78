#pragma once
// The principal components of the colour indices' covariance matrix: its
// eigenvalues, largest first, the share of the total variance each
// explains, and the unit eigenvectors, the loadings on u-g, g-r, g-i, g-z.

namespace hueprep {

struct principal_components {
  double variance[4];    // the eigenvalues, largest first
  double fraction[4];    // each over the trace
  double cumulative[4];  // the running sum of the fractions
  double loading[4][4];  // loading[p][j]: component p on colour index j
};

// The eigen-decomposition of `cov` (symmetric) by Eigen's self-adjoint
// solver. Each eigenvector's sign is fixed so that its loading of largest
// magnitude (the first of equal ones) is positive, so that runs and machines
// agree. A matrix with a NaN (fewer than two objects) gives NaN everywhere.
principal_components principal_axes(const double cov[4][4]);

}  // namespace hueprep
