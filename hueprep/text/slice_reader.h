#pragma once
// Fast reading of a value slice of any layout: no plan, no remembered
// layouts.
//
// The slice's bytes are classified with vector compares into masks (blanks,
// points, minus signs, everything else); the tokens' starts and ends come
// from the masks, and each token is checked by mask arithmetic to be a plain
// decimal: an optional leading minus, one to seven digits, at most one
// point. Each value is then converted from one 8-byte load, with no
// per-character loop: the point byte dropped by masks, the digits gathered
// by multiply-and-shift steps, the decimal scaled once (plain_decimal.h).
//
// The values are those read_reals gives; a slice in any other form (tabs,
// commas, exponents, a plus sign, NaN, eight or more digits, fewer values
// than asked for) is left to it: find() returns false.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hueprep/text/plain_decimal.h"

namespace hueprep::text {

class slice_reader {
 public:
  // Widest slice handled, and the most values per slice.
  static constexpr std::size_t window = 64;
  static constexpr int max_values = 10;

  // Reads `count` (at most max_values) values per slice.
  explicit slice_reader(int count) : count_(count) {}

  // Takes the slice [first, first + size), with size <= window, and finds
  // its first `count` values. The bytes [first - 8, first + window) must be
  // readable; those outside the slice do not affect the result. Returns
  // false when read_reals must decide.
  bool find(const char* first, std::size_t size);

  // Value i (below count) of the slice last found, converted on demand so
  // that a caller can skip the values it turns out not to need. The slice
  // must still be in place.
  float value(int i) const {
    const token& t = tokens_[i];
    // The 8 bytes ending with the token's last; byte b of the word is byte
    // t.end - 7 + b of the slice (x86-64 is little-endian).
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t word;
    std::memcpy(&word, first_ + t.end - 7, sizeof word);
    // Bytes after the point stay, those before it move up over it; then only
    // the digits' low nibbles are kept, right-aligned.
    word = ((word & t.after_point) | ((word & t.before_point) << 8)) & t.digits;
    const float magnitude = plain_decimal(eight_digits(word), t.decimals);
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) ^ t.sign);
  }

 private:
  struct token {
    std::uint64_t after_point;   // the bytes of the word after the point (all, with none)
    std::uint64_t before_point;  // and before it (none, with none)
    std::uint64_t digits;        // the nibbles of the digits, once the point is dropped
    std::int32_t end;            // the slice's byte that ends the token
    std::int32_t decimals;       // digits after the point
    std::uint32_t sign;          // the sign bit, for a negative value
  };

  // Eight digit values, the first in the lowest byte, as one number: pairs,
  // then fours, then all eight, each step a multiply and a shift.
  static std::uint32_t eight_digits(std::uint64_t d) {
    d = d * 10 + (d >> 8);  // byte 2k: the pair 2k, 2k+1
    d = ((d & 0x000000FF000000FF) * (100 + (std::uint64_t{1000000} << 32)) +
         ((d >> 16) & 0x000000FF000000FF) * (1 + (std::uint64_t{10000} << 32))) >>
        32;
    return static_cast<std::uint32_t>(d);
  }

  int count_;
  const char* first_ = nullptr;  // the slice last found
  token tokens_[max_values];
};

}  // namespace hueprep::text
