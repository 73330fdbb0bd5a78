#pragma once
#include <cstdint>

namespace hueprep {

// Averages of the four colour indices over rows 0..n-1 of `colours`, which are
// then subtracted from `colours` in place. With n = 0 the averages are NaN.
void centre_colours(float (*colours)[4], std::int64_t n, double avg[4]);

// Sample covariance matrix (divisor n - 1) of the centred indices as they
// stand in `colours`. With n = 0 every entry is -0.0, with n = 1 NaN.
void covariances(const float (*colours)[4], std::int64_t n, double cov[4][4]);

}  // namespace hueprep
