#pragma once
#include <cstdint>
#include <limits>

#include "hueprep/select/tables.h"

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

// The test of errors_within in extended precision, for sums near the limit.
bool errors_within_exactly(const float record[10], const error_limit& limit);

// Whether no colour error of a record exceeds the limit; looks only at the
// five band errors (the odd places), so a reader may convert those first and
// the magnitudes only when this holds. Inline: it runs for every object.
inline bool errors_within(const float record[10], const error_limit& limit) {
  // Most objects are decided by the sums in double (the squares of singles
  // are exact in double), tested without branches: | and & evaluate every
  // comparison. A NaN sum, which passes, compares false both ways and leaves
  // the object to the exact test.
  const double g = record[3], g2 = g * g;
  const double u = record[1], r = record[5], i = record[7], z = record[9];
  const double su = u * u + g2, sr = r * r + g2, si = i * i + g2, sz = z * z + g2;
  const double beyond = limit.surely_beyond, within = limit.surely_within;
  if ((su > beyond) | (sr > beyond) | (si > beyond) | (sz > beyond)) return false;
  if ((su < within) & (sr < within) & (si < within) & (sz < within)) return true;
  return errors_within_exactly(record, limit);
}

// Whether the u-g colour error alone surely exceeds the limit, from the
// errors of u and g (places 1 and 3): u is the faintest band, so most
// objects turned away are turned away on it, before the other three errors
// are even converted. When this holds, errors_within does not.
inline bool u_error_beyond(const float record[10], const error_limit& limit) {
  const double u = record[1], g = record[3];
  return u * u + g * g > limit.surely_beyond;
}

// Tells whether a catalogue object is selected -- all five magnitudes below
// 99 and no colour error above the limit (a NaN error passes) -- from its ten
// numbers (u, err u, g, err g, r, err r, i, err i, z, err z), and for a
// selected object forms its four offset-corrected colour indices and their
// errors.
bool form_colours(const float record[10], const error_limit& limit, float colour[4],
                  float error[4]);

// What the offsets take off colour index j (u-g, g-r, g-i, g-z): the
// survey's own colour is the index plus this (u-g: 1.32 mag).
double colour_offset(int j);

// The survey's own colour j of row k of the centred `tables`: the stored
// index, plus its average `avg[j]`, plus `offset[j]` (colour_offset(j)), in
// double. The picture draws it and the table of the selection holds it.
inline double true_colour(const colour_tables& tables, std::int64_t k, int j, const double avg[4],
                          const double offset[4]) {
  return static_cast<double>(tables.colours[k][j]) + avg[j] + offset[j];
}

}  // namespace hueprep
