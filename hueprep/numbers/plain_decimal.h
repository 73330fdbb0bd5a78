#pragma once
// Plain decimals, the common catalogue value and the one form every fast
// reader converts: an optional leading minus, one to seven digits and at
// most one point (19.372, -0.05, 7). Any other form -- a plus sign, an
// exponent, eight digits or more -- is left to read_reals, the definition
// of the values. Converted here a character at a time (read_plain_decimal),
// or from the 8 bytes that end with the value's last, with no
// per-character loop (read_decimal_word, read_plain_digits).
#include <bit>
#include <cstdint>
#include <cstring>

namespace hueprep::numbers {

// The single nearest to digits * 10^-decimals, for digits <= 2^24 and
// decimals <= 7 (ties to even).
//
// digits * 10^-decimals in double differs from digits / 10^decimals by less
// than 2^-52 relatively, while digits / 10^decimals is either a single or
// further than 2^-48 from every midpoint between two singles (a midpoint
// needs 25 significant bits; the gap is at least 1/(10^decimals 2^25)). So
// rounding the double product to single rounds the decimal correctly.
inline float plain_decimal(std::uint32_t digits, int decimals) {
  static constexpr double tenths[] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7};
  return static_cast<float>(static_cast<double>(digits) * tenths[decimals]);
}

// How to convert one value from the word of the 8 bytes that end with its
// last: the bytes after the point stay, those before it move up over it,
// then only the digits' low nibbles are kept, right-aligned.
struct decimal_word {
  std::uint64_t after_point;   // bytes of the word after the point
  std::uint64_t before_point;  // bytes before it
  std::uint64_t digits;        // the digits' nibbles, once the point is dropped
  int end;                     // the slice's byte that ends the value
  int decimals;                // digits after the point
  std::uint32_t sign;          // the sign bit, for a negative value
};

// The low n bytes of a word, for n from -1 (none) to 8 (all).
inline std::uint64_t low_bytes(int n) {
  static constexpr std::uint64_t masks[] = {0,
                                            0,
                                            0xFF,
                                            0xFFFF,
                                            0xFFFFFF,
                                            0xFFFFFFFF,
                                            0xFFFFFFFFFF,
                                            0xFFFFFFFFFFFF,
                                            0xFFFFFFFFFFFFFF,
                                            ~std::uint64_t{0}};
  return masks[n + 1];
}

// The conversion of the value in bytes [start, end] of a slice, whose point,
// if any, is the one bit of `point` (a bit per byte of the slice), and which
// starts with a minus sign when `negative`. Its digits and point must fit
// the 8 bytes that end at `end`; a minus sign may lie before them.
inline decimal_word decimal_word_of(int start, int end, std::uint64_t point, bool negative) {
  // Without a point, one is taken to stand just before the word: nothing
  // moves, and there are no decimals.
  const int at = point != 0 ? std::countr_zero(point) : end - 8;
  const int in_word = at - (end - 7);  // -1 to 7
  const int digits = end - start + 1 - static_cast<int>(negative) - (point != 0);
  return {~low_bytes(in_word + 1),
          low_bytes(in_word),
          ~low_bytes(8 - digits) & 0x0F0F0F0F0F0F0F0F,
          end,
          point != 0 ? end - at : 0,
          static_cast<std::uint32_t>(negative) << 31};
}

// Eight digit values, the first in the lowest byte, as one number: pairs,
// then fours, then all eight, each step a multiply and a shift.
inline std::uint32_t eight_digits(std::uint64_t d) {
  d = d * 10 + (d >> 8);  // byte 2k: the pair 2k, 2k+1
  d = ((d & 0x000000FF000000FF) * (100 + (std::uint64_t{1000000} << 32)) +
       ((d >> 16) & 0x000000FF000000FF) * (1 + (std::uint64_t{10000} << 32))) >>
      32;
  return static_cast<std::uint32_t>(d);
}

// The value that `v` describes in the slice at `slice`; byte b of the word
// is byte v.end - 7 + b of the slice (x86-64 is little-endian).
inline float read_decimal_word(const char* slice, const decimal_word& v) {
  static_assert(std::endian::native == std::endian::little);
  std::uint64_t word;
  std::memcpy(&word, slice + v.end - 7, sizeof word);
  word = ((word & v.after_point) | ((word & v.before_point) << 8)) & v.digits;
  const float magnitude = plain_decimal(eight_digits(word), v.decimals);
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) ^ v.sign);
}

// A whole field [first, last) in the same plain form (an optional leading
// minus, one to seven digits, at most one point), converted a character at
// a time: the fast path of a table's fields. False for any other form,
// which read_reals, the definition of the values, must decide.
inline bool read_plain_decimal(const char* first, const char* last, float& value) {
  const bool negative = first != last && *first == '-';
  first += negative;
  std::uint32_t digits = 0;
  int count = 0, decimals = 0;
  bool point = false;
  for (const char* p = first; p != last; ++p) {
    if (*p >= '0' && *p <= '9') {
      digits = digits * 10 + static_cast<std::uint32_t>(*p - '0');
      ++count;
      decimals += point;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (count == 0 || count > 7) return false;
  const float magnitude = plain_decimal(digits, decimals);
  value = std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) ^
                               (static_cast<std::uint32_t>(negative) << 31));
  return true;
}

// A field of the same plain form, told from the 8-byte word that ends
// with it, all eight bytes classified at once with no per-character loop:
// the field is the word's top `size` bytes (0 to 8; a field of nine, a
// minus, seven digits and a point, is left to read_plain_decimal). False
// for any other form, as read_plain_decimal says. Otherwise `digits` holds
// the digits' values, a byte each, the point dropped and the last digit in
// the top byte (zero bytes below the first: leading zeros), and `point` and
// `minus` the bit 8i when byte i is the point or the leading minus, 0
// without one: what read_plain_digits converts. Every other way of telling
// plain fields (plain_split.cpp's lanes) gives the same three words.
inline bool plain_digits_of(std::uint64_t word, int size, std::uint64_t& digits,
                            std::uint64_t& point, std::uint64_t& minus) {
  constexpr std::uint64_t ones = 0x0101010101010101, high = ones * 0x80, low7 = ones * 0x7F;
  const std::uint64_t in_field = size > 0 ? ~std::uint64_t{0} << (64 - 8 * size) & high : 0;
  // A byte is b, tested by whether b xor c is 0: its low seven bits plus
  // 0x7F carry into its high bit, and into no other byte, unless they are 0.
  auto bytes_equal = [&](std::uint64_t c) {
    const std::uint64_t x = word ^ (ones * c);
    return ~(((x & low7) + low7) | x) & high;
  };
  const std::uint64_t first_byte = in_field & ~(in_field << 8);
  const std::uint64_t minus_byte = bytes_equal('-') & first_byte;
  const std::uint64_t unsigned_part = in_field & ~minus_byte;
  // Each byte xor '0' is a digit's value below 10, anything else more; the
  // test adds no carry from byte to byte, so each byte's answer is exact.
  const std::uint64_t x = word ^ (ones * '0');
  const std::uint64_t not_digit = (((x & low7) + ones * (0x80 - 10)) | x) & unsigned_part;
  const std::uint64_t points = bytes_equal('.') & unsigned_part;
  const std::uint64_t digit_bytes = unsigned_part & ~not_digit;
  point = points >> 7;
  minus = minus_byte >> 7;
  // Every byte a digit but one point at most, and one to seven digits (no
  // popcount: x86-64 has no such instruction before POPCNT).
  if (not_digit != points || (point & (point - 1)) != 0 || digit_bytes == 0 || digit_bytes == high)
    return false;
  // The bytes before the point move up over it.
  const std::uint64_t values = word & ((digit_bytes >> 7) * 0x0F);
  const std::uint64_t before = point != 0 ? point - 1 : 0;
  digits = (values & ~before) | ((values & before) << 8);
  return true;
}

// The value of the words plain_digits_of gives.
inline float read_plain_digits(std::uint64_t digits, std::uint64_t point, std::uint64_t minus) {
  // Point at byte i: 63 - 8i leading zeros, 7 - i decimals; none: 64, 0.
  const int decimals = (std::countl_zero(point) >> 3) & 7;
  const float magnitude = plain_decimal(eight_digits(digits), decimals);
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) ^
                              (static_cast<std::uint32_t>(minus != 0) << 31));
}

}  // namespace hueprep::numbers
