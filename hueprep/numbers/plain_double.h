#pragma once
// The fast path of reading a decimal as a double: a sign, at most 19
// digits with at most one point, an exponent of up to three digits, and no
// more -- the form tables print their reals in -- read exactly when the
// digits fit 2^53 and the power of ten is at most 22 either way (then both
// are exact doubles, and one multiplication or division rounds the value
// once: Clinger's fast path). Anything else is left to the general reading,
// std::from_chars, which gives the same value where both read.
#include <cstdint>

namespace hueprep::numbers {

// Reads [first, last) into `value`: false when it is not of the form above,
// or its digits or its power of ten are too large for the fast path.
inline bool read_plain_double(const char* first, const char* last, double& value) {
  static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = first;
  bool negative = false;
  if (p != last && (*p == '-' || *p == '+')) negative = *p++ == '-';
  std::uint64_t digits = 0;
  int count = 0, scale = 0;
  bool any = false, point = false;
  for (; p != last; ++p) {
    if (*p >= '0' && *p <= '9') {
      any = true;
      // Leading zeros take no place among the nineteen.
      if (digits != 0 || *p != '0') {
        if (++count > 19) return false;
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
      }
      scale -= point ? 1 : 0;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any) return false;
  if (p != last) {
    if (*p != 'e' && *p != 'E') return false;
    ++p;
    bool below = false;
    if (p != last && (*p == '-' || *p == '+')) below = *p++ == '-';
    int exponent = 0, exponent_digits = 0;
    for (; p != last && *p >= '0' && *p <= '9' && exponent_digits < 4; ++p, ++exponent_digits)
      exponent = exponent * 10 + (*p - '0');
    if (exponent_digits == 0 || exponent_digits > 3 || p != last) return false;
    scale += below ? -exponent : exponent;
  }
  if (digits > (std::uint64_t{1} << 53) || scale < -22 || scale > 22) {
    if (digits != 0) return false;
    scale = 0;  // zero, whatever its exponent
  }
  const double d = static_cast<double>(digits);
  value = scale >= 0 ? d * powers[scale] : d / powers[-scale];
  if (negative) value = -value;
  return true;
}

}  // namespace hueprep::numbers
