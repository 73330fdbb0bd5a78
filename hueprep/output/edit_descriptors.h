#pragma once
// Fixed-width output fields. Each function writes exactly `width` characters
// at `out` and returns the position after them. A value that does not fit is
// shown as `width` asterisks, so the columns of a line never shift.
#include <cstdint>

namespace hueprep {

// Iw: decimal integer, right-justified, with a minus sign when negative.
char* put_int(char* out, std::int64_t value, int width);

// Fw.d: the exact binary value rounded to `decimals` digits after the point
// (ties to even), right-justified, with a leading zero before the point
// (0.5000) and the minus sign of any negative value, even one that rounds to
// zero (-0.0000). Not-a-number is "NaN"; infinities are "Infinity" and
// "-Infinity", or "Inf" and "-Inf" when only those fit.
char* put_fixed(char* out, double value, int width, int decimals);

// Same result as the double overload for every float (the conversion to
// double is exact), computed without a general conversion for the small
// decimal counts of the data file.
char* put_fixed(char* out, float value, int width, int decimals);

// F10.4, the field of the data file, written millions of times: the same as
// put_fixed(out, value, 10, 4), by a lean path for most values.
char* put_f10_4(char* out, float value);

// The same for a double (the components file's projections), by a lean path
// for all but the values within 2^-30 of a tie.
char* put_f10_4(char* out, double value);

}  // namespace hueprep
