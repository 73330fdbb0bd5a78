#pragma once
// Free-format reading of single reals, as list-directed input reads them.
//
// Values are separated by blanks (space, tab, carriage return, and a line end
// on a stream) or by one comma with optional blanks around it. A value is an
// optional sign, digits with an optional decimal point, and an optional
// exponent introduced by E or D (either case) with an optional sign; NaN, Inf
// and Infinity in any case, optionally signed, are read too. The decimal is
// rounded once, directly to the nearest single real (ties to even): too large
// gives an infinity, too small a zero or a subnormal. Anything else in a
// value's place -- a repeat count, an empty value, a slash, an exponent
// without its letter -- is the error condition.
#include <cstdio>

namespace hueprep::numbers {

enum class read_status { ok, end, error };

// Reads `count` values from the characters [first, last), taken as one line
// with nothing after it; values after the count-th are ignored.
read_status read_reals(const char* first, const char* last, float* values, int count);

// Reads `count` values from a stream, starting where it stands (the start of
// a line); blank lines are skipped. Reading stops right after the last value.
read_status read_reals(std::FILE* in, float* values, int count);

}  // namespace hueprep::numbers
