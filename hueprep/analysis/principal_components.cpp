#include "hueprep/analysis/principal_components.h"

#include <Eigen/Eigenvalues>
#include <cmath>
#include <limits>

namespace hueprep {

// Accuracy: the solver works in double by Householder tridiagonalisation
// and implicit QL steps, backward stable: the eigenvalues come within a few
// units of 2^-52 times the matrix's norm of the exact ones, and V diag(l) V^T
// gives the matrix back as closely (the test holds it to 1e-13 of the norm).
// Eigenvectors of nearly equal eigenvalues are determined only as well as
// their gap allows; the subspace they span is.
principal_components principal_axes(const double cov[4][4]) {
  principal_components pc;
  Eigen::Matrix4d m;
  bool finite = true;
  for (int j = 0; j < 4; ++j)
    for (int l = 0; l < 4; ++l) {
      m(j, l) = cov[j][l];
      finite = finite && std::isfinite(cov[j][l]);
    }
  if (!finite) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (int p = 0; p < 4; ++p) {
      pc.variance[p] = pc.fraction[p] = pc.cumulative[p] = nan;
      for (int j = 0; j < 4; ++j) pc.loading[p][j] = nan;
    }
    return pc;
  }
  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix4d> solver(m);
  const double trace = m.trace();
  double running = 0;
  for (int p = 0; p < 4; ++p) {
    const int k = 3 - p;  // the solver sorts the eigenvalues ascending
    pc.variance[p] = solver.eigenvalues()(k);
    pc.fraction[p] = pc.variance[p] / trace;
    running += pc.fraction[p];
    pc.cumulative[p] = running;
    int largest = 0;
    for (int j = 1; j < 4; ++j)
      if (std::fabs(solver.eigenvectors()(j, k)) > std::fabs(solver.eigenvectors()(largest, k)))
        largest = j;
    const double sign = solver.eigenvectors()(largest, k) < 0 ? -1.0 : 1.0;
    for (int j = 0; j < 4; ++j) pc.loading[p][j] = sign * solver.eigenvectors()(j, k);
  }
  return pc;
}

}  // namespace hueprep
