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

// Adds colours[k][J] * colours[k][l] over rows [begin, end) to sum[l], for
// l = J..3, in plain accumulators (four at most, so they stay in the x87
// registers).
template <int J>
void products(const float (*colours)[4], std::int64_t begin, std::int64_t end, long double sum[4]) {
  long double s0 = sum[0], s1 = sum[1], s2 = sum[2], s3 = sum[3];
  for (std::int64_t k = begin; k < end; ++k) {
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

void add_colours(const float (*colours)[4], std::int64_t begin, std::int64_t end,
                 colour_sums& sums) {
  long double sum[4] = {sums.sum[0], sums.sum[1], sums.sum[2], sums.sum[3]};
  for (std::int64_t k = begin; k < end; ++k)
    for (int j = 0; j < 4; ++j) sum[j] += colours[k][j];
  for (int j = 0; j < 4; ++j) sums.sum[j] = sum[j];
}

void averages(const colour_sums& sums, std::int64_t n, double avg[4]) {
  for (int j = 0; j < 4; ++j) avg[j] = stored_quotient(sums.sum[j], n);
}

void subtract_averages(float (*colours)[4], std::int64_t begin, std::int64_t end,
                       const double avg[4]) {
  const long double mean[4] = {avg[0], avg[1], avg[2], avg[3]};
  for (std::int64_t k = begin; k < end; ++k)
    for (int j = 0; j < 4; ++j) colours[k][j] = static_cast<float>(colours[k][j] - mean[j]);
}

void add_products(const float (*colours)[4], std::int64_t begin, std::int64_t end,
                  product_sums& sums) {
  products<0>(colours, begin, end, sums.sum[0]);
  products<1>(colours, begin, end, sums.sum[1]);
  products<2>(colours, begin, end, sums.sum[2]);
  products<3>(colours, begin, end, sums.sum[3]);
}

void covariances_of(const product_sums& sums, std::int64_t n, double cov[4][4]) {
  for (int j = 0; j < 4; ++j) {
    for (int l = j; l < 4; ++l) {
      cov[j][l] = stored_quotient(sums.sum[j][l], n - 1);
      cov[l][j] = cov[j][l];
    }
  }
}

void centre_colours(float (*colours)[4], std::int64_t n, double avg[4]) {
  colour_sums sums;
  add_colours(colours, 0, n, sums);
  averages(sums, n, avg);
  subtract_averages(colours, 0, n, avg);
}

void covariances(const float (*colours)[4], std::int64_t n, double cov[4][4]) {
  product_sums sums;
  add_products(colours, 0, n, sums);
  covariances_of(sums, n, cov);
}

}  // namespace hueprep
