#include "hueprep/output/edit_descriptors.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace hueprep {
namespace {

char* put_right(char* out, const char* text, int size, int width) {
  if (size > width) {
    std::memset(out, '*', static_cast<std::size_t>(width));
    return out + width;
  }
  std::memset(out, ' ', static_cast<std::size_t>(width - size));
  std::memcpy(out + width - size, text, static_cast<std::size_t>(size));
  return out + width;
}

char* put_non_finite(char* out, double value, int width) {
  if (std::isnan(value)) return put_right(out, "NaN", 3, width);
  const bool negative = value < 0;
  const char* long_form = negative ? "-Infinity" : "Infinity";
  const char* short_form = negative ? "-Inf" : "Inf";
  const int long_size = negative ? 9 : 8;
  if (long_size <= width) return put_right(out, long_form, long_size, width);
  return put_right(out, short_form, long_size - 5, width);
}

// Writes `units` as digits with a point before the last `decimals` of them,
// backwards from `p` (at least one digit before the point); returns the new
// start. Two digits a step, in 32-bit arithmetic: the fast case of F10.4.
char* put_digits(char* p, std::uint32_t units, int decimals) {
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  int i = 0;
  for (; i + 2 <= decimals; i += 2) {
    p -= 2;
    std::memcpy(p, pairs + 2 * (units % 100), 2);
    units /= 100;
  }
  if (i < decimals) {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  }
  *--p = '.';
  while (units >= 100) {
    p -= 2;
    std::memcpy(p, pairs + 2 * (units % 100), 2);
    units /= 100;
  }
  if (units >= 10) {
    p -= 2;
    std::memcpy(p, pairs + 2 * units, 2);
  } else {
    *--p = static_cast<char>('0' + units);
  }
  return p;
}

// The four digits of each number below 10^4, "0000" to "9999": 40 KB,
// which stay in the first-level cache while var.dat is written.
struct four_digit_table {
  char digits[10000][4];
};

constexpr four_digit_table make_four_digits() {
  four_digit_table t{};
  for (int k = 0; k < 10000; ++k) {
    t.digits[k][0] = static_cast<char>('0' + k / 1000);
    t.digits[k][1] = static_cast<char>('0' + k / 100 % 10);
    t.digits[k][2] = static_cast<char>('0' + k / 10 % 10);
    t.digits[k][3] = static_cast<char>('0' + k % 10);
  }
  return t;
}

alignas(64) constexpr four_digit_table four_digits = make_four_digits();

// F10.4 -- var.dat's field, written millions of times -- of `units`, the
// value times 10^4 rounded, below 10^8: the whole part's four digits and
// the decimals' four from the table, put together in one word and two
// stores.
char* put_f10_4_units(char* out, std::uint32_t units, bool negative) {
  const std::uint32_t whole = units / 10000, decimals = units - whole * 10000;
  std::uint32_t whole_text, decimals_text;  // byte k: digit k (x86-64 is little-endian)
  std::memcpy(&whole_text, four_digits.digits[whole], 4);
  std::memcpy(&decimals_text, four_digits.digits[decimals], 4);
  // Leading zeros of the whole part, but its last digit, become blanks.
  const int zeros = (whole < 1000) + (whole < 100) + (whole < 10);
  const std::uint32_t blanks = (std::uint32_t{1} << (8 * zeros)) - 1;
  whole_text = (whole_text & ~blanks) | (0x20202020 & blanks);
  // A blank or the sign just before the first digit shown, the whole part,
  // the point, the decimals. Byte `zeros` of the head is a blank, and a
  // minus sign differs from it in the bits of ' ' ^ '-': no branch decides
  // the sign.
  std::uint64_t head = ' ' | (std::uint64_t{whole_text} << 8);
  head ^= (std::uint64_t{' ' ^ '-'} * negative) << (8 * zeros);
  const std::uint64_t first =
      head | (std::uint64_t{'.'} << 40) | (std::uint64_t{decimals_text & 0xFFFF} << 48);
  const auto last = static_cast<std::uint16_t>(decimals_text >> 16);
  std::memcpy(out, &first, 8);
  std::memcpy(out + 8, &last, 2);
  return out + 10;
}

}  // namespace

char* put_int(char* out, std::int64_t value, int width) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  // Work in unsigned arithmetic so the most negative value has a magnitude.
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  return put_right(out, p, static_cast<int>(end - p), width);
}

char* put_fixed(char* out, double value, int width, int decimals) {
  if (!std::isfinite(value)) return put_non_finite(out, value, width);
  // Large enough for any double in fixed notation with the decimals used.
  char text[400];
  auto [end, ec] =
      std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, decimals);
  if (ec != std::errc{}) return put_right(out, text, width + 1, width);
  if (decimals == 0) *end++ = '.';  // a fixed field always shows its point
  return put_right(out, text, static_cast<int>(end - text), width);
}

char* put_fixed(char* out, float value, int width, int decimals) {
  // For |value| < 2^40 and at most 12 decimals, value * 10^decimals needs at
  // most 24 + 28 bits and is exact in a double, so rounding it to an integer
  // in the default mode rounds the exact binary value, ties to even.
  if (!(std::fabs(value) < 0x1p40f) || decimals > 12)
    return put_fixed(out, static_cast<double>(value), width, decimals);
  static constexpr double scales[] = {1e0, 1e1, 1e2, 1e3,  1e4,  1e5, 1e6,
                                      1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
  const double scaled = std::fabs(static_cast<double>(value)) * scales[decimals];
  if (!(scaled < 0x1p63))  // too wide for any field anyway; let the general path say so
    return put_fixed(out, static_cast<double>(value), width, decimals);
  // Below 2^52, adding and taking away 2^52 rounds to an integer in the
  // default mode; above, a double is an integer already.
  std::uint64_t units =
      static_cast<std::uint64_t>(scaled < 0x1p52 ? (scaled + 0x1p52) - 0x1p52 : scaled);

  char text[40];
  char* const end = text + sizeof text;
  char* p = end;
  if (units < (std::uint64_t{1} << 32)) {
    p = put_digits(p, static_cast<std::uint32_t>(units), decimals);
  } else {
    for (int i = 0; i < decimals; ++i) {
      *--p = static_cast<char>('0' + units % 10);
      units /= 10;
    }
    *--p = '.';
    do {
      *--p = static_cast<char>('0' + units % 10);
      units /= 10;
    } while (units != 0);
  }
  if (std::signbit(value)) *--p = '-';
  return put_right(out, p, static_cast<int>(end - p), width);
}

char* put_f10_4(char* out, float value) {
  // |value| * 10^4 needs at most 24 + 10 bits: exact in a double, rounded
  // to an integer by adding 2^52, after which the integer is the low bits
  // of the sum's significand.
  const double scaled = std::fabs(static_cast<double>(value)) * 1e4;
  static_assert(std::endian::native == std::endian::little,
                "digits are formed in a little-endian word");
  if (!(scaled < 99999999.5))
    return put_fixed(out, value, 10, 4);  // too wide for the lean path, or not a number
  return put_f10_4_units(out,
                         static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(scaled + 0x1p52)),
                         std::signbit(value));
}

char* put_f10_4(char* out, double value) {
  // |value| * 10^4 needs up to 53 + 14 bits, more than any format holds. In
  // the x87 extended format the product is off by at most 2^-64 of itself,
  // less than 2^-37 below 10^8, so its rounding to an integer is the exact
  // value's unless the product lies that close to a half: the few that do,
  // exact ties among them, go the general way.
  const long double scaled = std::fabs(static_cast<long double>(value)) * 1e4L;
  if (!(scaled < 99999999.5L)) return put_fixed(out, value, 10, 4);  // too wide, or not a number
  const long double whole = std::floor(scaled);
  const long double fraction = scaled - whole;  // exact
  if (std::fabs(fraction - 0.5L) < 0x1p-30L) return put_fixed(out, value, 10, 4);
  return put_f10_4_units(out, static_cast<std::uint32_t>(whole) + (fraction > 0.5L),
                         std::signbit(value));
}

}  // namespace hueprep
