#include "hueprep/statistics.h"

namespace hueprep {

// All sums and quotients are formed in the x87 extended format and rounded
// to double only where a result is stored: the last digits of the report
// depend on it. The divisions are left unguarded on purpose; IEEE gives the
// documented NaN and -0.0 for one and no rows.

void centre_colours(float (*var)[4], std::int64_t n, double avg[4]) {
  for (int j = 0; j < 4; ++j) {
    long double sum = 0.0L;
    for (std::int64_t k = 0; k < n; ++k) sum += var[k][j];
    const double stored_sum = static_cast<double>(sum);
    avg[j] = static_cast<double>(static_cast<long double>(stored_sum) / n);
    for (std::int64_t k = 0; k < n; ++k)
      var[k][j] = static_cast<float>(var[k][j] - static_cast<long double>(avg[j]));
  }
}

void covariances(const float (*var)[4], std::int64_t n, double cov[4][4]) {
  for (int j = 0; j < 4; ++j) {
    for (int l = j; l < 4; ++l) {
      long double sum = 0.0L;
      // A product of two singles is exact in the extended format.
      for (std::int64_t k = 0; k < n; ++k)
        sum += static_cast<long double>(var[k][j]) * var[k][l];
      const double stored_sum = static_cast<double>(sum);
      cov[j][l] = static_cast<double>(static_cast<long double>(stored_sum) / (n - 1));
      cov[l][j] = cov[j][l];
    }
  }
}

}  // namespace hueprep
