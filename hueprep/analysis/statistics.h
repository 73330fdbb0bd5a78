#pragma once
#include <cstdint>

namespace hueprep {

// Averages of the four colour indices over rows 0..n-1 of `colours`, which are
// then subtracted from `colours` in place. With n = 0 the averages are NaN.
void centre_colours(float (*colours)[4], std::int64_t n, double avg[4]);

// Sample covariance matrix (divisor n - 1) of the centred indices as they
// stand in `colours`. With n = 0 every entry is -0.0, with n = 1 NaN.
void covariances(const float (*colours)[4], std::int64_t n, double cov[4][4]);

// The same in steps over runs of rows, for rows held in several places (the
// processes of a cluster's job): each sum is carried in its extended format
// from one run of rows to the next, in row order, so that the averages and
// covariances are those of the whole, to the last bit.

// The running sums of the four colour indices.
struct colour_sums {
  long double sum[4] = {0.0L, 0.0L, 0.0L, 0.0L};
};

// The running sums of the products of the centred indices, sum[j][l] for
// l >= j.
struct product_sums {
  long double sum[4][4] = {};
};

// Adds rows [begin, end) to `sums`, in order.
void add_colours(const float (*colours)[4], std::int64_t begin, std::int64_t end,
                 colour_sums& sums);

// The averages of the `n` rows that `sums` holds, as centre_colours gives them.
void averages(const colour_sums& sums, std::int64_t n, double avg[4]);

// Subtracts `avg` from rows [begin, end) in place.
void subtract_averages(float (*colours)[4], std::int64_t begin, std::int64_t end,
                       const double avg[4]);

// Adds the products of rows [begin, end) to `sums`, in order.
void add_products(const float (*colours)[4], std::int64_t begin, std::int64_t end,
                  product_sums& sums);

// The covariance matrix of the `n` rows that `sums` holds, as covariances
// gives it.
void covariances_of(const product_sums& sums, std::int64_t n, double cov[4][4]);

}  // namespace hueprep
