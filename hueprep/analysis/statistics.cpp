#include "hueprep/analysis/statistics.h"

namespace hueprep {

// All sums and quotients are formed in the x87 extended format and rounded
// to double only where a result is stored: the last digits of the report
// depend on it. Each sum runs over the rows in order in its own accumulator;
// several sums share one pass so that their additions overlap, which
// changes no result. The divisions are left unguarded on purpose; IEEE gives
// the documented NaN and -0.0 for one and no rows.

namespace {

// The stored quotient of an extended sum, rounded to double first.
double stored_quotient(long double sum, std::int64_t divisor) {
  const double stored_sum = static_cast<double>(sum);
  return static_cast<double>(static_cast<long double>(stored_sum) / divisor);
}

// The sums of colours[k][J] * colours[k][l] over the rows, for l = J..3, in plain
// accumulators (four at most, so they stay in the x87 registers).
template <int J>
void products(const float (*colours)[4], std::int64_t n, long double sum[4]) {
  long double s0 = 0.0L, s1 = 0.0L, s2 = 0.0L, s3 = 0.0L;
  for (std::int64_t k = 0; k < n; ++k) {
    // A product of two singles is exact in the extended format.
    const long double x = colours[k][J];
    if constexpr (J <= 0) s0 += x * colours[k][0];
    if constexpr (J <= 1) s1 += x * colours[k][1];
    if constexpr (J <= 2) s2 += x * colours[k][2];
    s3 += x * colours[k][3];
  }
  sum[0] = s0, sum[1] = s1, sum[2] = s2, sum[3] = s3;
}

}  // namespace

void centre_colours(float (*colours)[4], std::int64_t n, double avg[4]) {
  long double sum[4] = {0.0L, 0.0L, 0.0L, 0.0L};
  for (std::int64_t k = 0; k < n; ++k)
    for (int j = 0; j < 4; ++j) sum[j] += colours[k][j];
  long double mean[4];
  for (int j = 0; j < 4; ++j) {
    avg[j] = stored_quotient(sum[j], n);
    mean[j] = avg[j];
  }
  for (std::int64_t k = 0; k < n; ++k)
    for (int j = 0; j < 4; ++j) colours[k][j] = static_cast<float>(colours[k][j] - mean[j]);
}

void covariances(const float (*colours)[4], std::int64_t n, double cov[4][4]) {
  long double sums[4][4];
  products<0>(colours, n, sums[0]);
  products<1>(colours, n, sums[1]);
  products<2>(colours, n, sums[2]);
  products<3>(colours, n, sums[3]);
  for (int j = 0; j < 4; ++j) {
    for (int l = j; l < 4; ++l) {
      cov[j][l] = stored_quotient(sums[j][l], n - 1);
      cov[l][j] = cov[j][l];
    }
  }
}

}  // namespace hueprep
