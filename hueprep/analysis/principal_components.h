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

// The projection of centred colours (singles, exact in double) on component
// c's loadings, in double, summed from u-g to g-z: each product and sum
// rounded to double, so that anyone can form the same number.
inline double projection(const float colours[4], const principal_components& pc, int c) {
  double x = static_cast<double>(colours[0]) * pc.loading[c][0];
  for (int j = 1; j < 4; ++j) x += static_cast<double>(colours[j]) * pc.loading[c][j];
  return x;
}

}  // namespace hueprep
