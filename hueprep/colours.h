#pragma once
#include <limits>

namespace hueprep {

// The maximum colour error, prepared once for testing many objects against
// it without taking their square roots.
struct error_limit {
  explicit error_limit(float max_error);
  // A colour error, float(sqrt(s)) with s the extended sum of the two band
  // errors squared, exceeds the maximum exactly when s >= squared.
  long double squared;
  // Bounds for a quick decision on sums taken in double: one below
  // `surely_within` is below `squared` in extended precision too, one above
  // `surely_beyond` at or above it. Infinite when they cannot be trusted.
  double surely_within = -std::numeric_limits<double>::infinity();
  double surely_beyond = std::numeric_limits<double>::infinity();
};

// Whether no colour error of a record exceeds the limit; looks only at the
// five band errors (the odd places), so a reader may convert those first and
// the magnitudes only when this holds.
bool errors_within(const float record[10], const error_limit& limit);

// Tells whether a catalogue object is selected -- all five magnitudes below
// 99 and no colour error above the limit (a NaN error passes) -- from its ten
// numbers (u, err u, g, err g, r, err r, i, err i, z, err z), and for a
// selected object forms its four offset-corrected colour indices and their
// errors.
bool form_colours(const float record[10], const error_limit& limit, float colour[4], float error[4]);

}  // namespace hueprep
