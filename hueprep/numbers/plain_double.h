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

// A token of that form, as scanned: its digits as one integer (when they
// are gathered), how many there are, and the power of ten to scale them by.
struct plain_double_parts {
  std::uint64_t digits = 0;
  long count = 0;
  int scale = 0;
  bool negative = false;
};

// Scans [first, last) as a sign, digits with at most one point (one digit
// at least) and an exponent of one to three digits, gathering the digits
// into parts.digits only when `Gather` (past nineteen they wrap); false
// when the token is not of that form.
template <bool Gather>
inline bool scan_plain_double(const char* first, const char* last, plain_double_parts& parts) {
  const auto digit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
  const auto take = [&](char c) {
    if constexpr (Gather) parts.digits = parts.digits * 10 + static_cast<unsigned>(c - '0');
  };
  const char* p = first;
  if (p != last && (*p == '-' || *p == '+')) parts.negative = *p++ == '-';
  // The digits before the point and after it, each run in a loop of its
  // own: a loop that asked at every byte whether the point was passed
  // would cost a mispredicted branch more per value.
  const char* whole = p;
  while (p != last && digit(*p)) take(*p++);
  parts.count = p - whole;
  if (p != last && *p == '.') {
    const char* decimals = ++p;
    while (p != last && digit(*p)) take(*p++);
    parts.scale = -static_cast<int>(p - decimals);
    parts.count += p - decimals;
  }
  if (parts.count == 0) return false;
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
    parts.scale += below ? -exponent : exponent;
  }
  return true;
}

// Whether [first, last) is of the form above, whatever its size: a token
// that std::from_chars reads whole (after a leading '+') to a number,
// never NaN.
inline bool plain_double_form(const char* first, const char* last) {
  plain_double_parts parts;
  return scan_plain_double<false>(first, last, parts);
}

// Reads [first, last) into `value`: false when it is not of the form above,
// or its digits or its power of ten are too large for the fast path.
inline bool read_plain_double(const char* first, const char* last, double& value) {
  static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  plain_double_parts parts;
  if (!scan_plain_double<true>(first, last, parts)) return false;
  // Nineteen digits, leading zeros among them, cannot overflow; more are
  // left to the general reading.
  if (parts.count > 19) return false;
  int scale = parts.scale;
  if (parts.digits > (std::uint64_t{1} << 53) || scale < -22 || scale > 22) {
    if (parts.digits != 0) return false;
    scale = 0;  // zero, whatever its exponent
  }
  const double d = static_cast<double>(parts.digits);
  value = scale >= 0 ? d * powers[scale] : d / powers[-scale];
  if (parts.negative) value = -value;
  return true;
}

}  // namespace hueprep::numbers
