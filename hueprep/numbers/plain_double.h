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
  const auto digit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
  const char* p = first;
  bool negative = false;
  if (p != last && (*p == '-' || *p == '+')) negative = *p++ == '-';
  // The digits before the point and after it, each run in a loop of its
  // own: a loop that asked at every byte whether the point was passed
  // would cost a mispredicted branch more per value.
  std::uint64_t digits = 0;
  const char* whole = p;
  while (p != last && digit(*p)) digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
  long count = p - whole;
  int scale = 0;
  if (p != last && *p == '.') {
    const char* decimals = ++p;
    while (p != last && digit(*p)) digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    scale = -static_cast<int>(p - decimals);
    count += p - decimals;
  }
  // Nineteen digits, leading zeros among them, cannot overflow; more are
  // left to the general reading.
  if (count == 0 || count > 19) return false;
  if (p != last) {
    if (*p != 'e' && *p != 'E') return false;
    ++p;
    bool below = false;
    if (p != last && (*p == '-' || *p == '+')) below = *p++ == '-';
    if (last - p < 1 || last - p > 3) return false;
    int exponent = 0;
    for (; p != last; ++p) {
      if (!digit(*p)) return false;
      exponent = exponent * 10 + (*p - '0');
    }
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
