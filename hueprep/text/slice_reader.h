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

  // The bytes are classified with AVX2 where the processor has it, with
  // SSE2 otherwise; the two give the same masks.
  enum class vectors { sse2, avx2, best };
  static bool has_avx2();

  // Reads `count` (at most max_values) values per slice.
  explicit slice_reader(int count, vectors use = vectors::best)
      : count_(count), avx2_(use == vectors::avx2 || (use == vectors::best && has_avx2())) {}

  // Takes the slice [first, first + size), with size < window, and finds
  // its first `count` values. The bytes [first - 8, first + window) must be
  // readable; those outside the slice do not affect the result. Returns
  // false when read_reals must decide.
  bool find(const char* first, std::size_t size);

  // Value i (below count) of the slice last found, converted on demand so
  // that a caller can skip the values it turns out not to need. The slice
  // must still be in place.
  float value(int i) const { return convert(conversion_of(token_at(i))); }

 private:
  struct token {
    int start, end;  // the slice's first and last bytes of the value
  };

  // How to convert a value from the 8 bytes that end with its last:
  // dropping the point and keeping the digit nibbles leaves its digits
  // right-aligned. Worked out when the value is asked for: most objects are
  // turned away on their errors, and their magnitudes never are.
  struct conversion {
    std::uint64_t after_point;   // bytes of the word after the point: they stay
    std::uint64_t before_point;  // bytes before it: they move up over it
    std::uint64_t digits;        // then the digits' nibbles are kept
    int end;                     // the slice's byte that ends the value
    int decimals;                // digits after the point
    std::uint32_t sign;          // the sign bit, for a negative value
  };

  // Value i's first and last bytes: the i-th start and end in the masks.
  token token_at(int i) const {
    std::uint64_t starts = starts_, ends = ends_;
    for (; i > 0; --i) {
      starts &= starts - 1;
      ends &= ends - 1;
    }
    // find() made sure that value i is there: neither word is zero.
    return {__builtin_ctzll(starts), __builtin_ctzll(ends)};
  }

  conversion conversion_of(const token& t) const {
    const std::uint64_t bits = ((std::uint64_t{2} << (t.end - t.start)) - 1) << t.start;
    const std::uint64_t point = points_ & bits;
    const int negative = static_cast<int>((minus_ >> t.start) & 1);
    // Without a point, one is taken to stand just before the word: nothing
    // moves, and there are no decimals.
    const int at = point != 0 ? std::countr_zero(point) : t.end - 8;
    const int in_word = at - (t.end - 7);  // -1 to 7
    const int digits = t.end - t.start + 1 - negative - (point != 0);
    return {~low_bytes(in_word + 1),
            low_bytes(in_word),
            ~low_bytes(8 - digits) & 0x0F0F0F0F0F0F0F0F,
            t.end,
            point != 0 ? t.end - at : 0,
            static_cast<std::uint32_t>(negative) << 31};
  }

  float convert(const conversion& v) const {
    // Byte b of the word is byte v.end - 7 + b of the slice (x86-64 is
    // little-endian).
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t word;
    std::memcpy(&word, first_ + v.end - 7, sizeof word);
    word = ((word & v.after_point) | ((word & v.before_point) << 8)) & v.digits;
    const float magnitude = plain_decimal(eight_digits(word), v.decimals);
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) ^ v.sign);
  }

  // The low n bytes of a word, for n from -1 (none) to 8 (all).
  static std::uint64_t low_bytes(int n) {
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
  bool avx2_;
  const char* first_ = nullptr;  // the slice last found
  std::uint64_t points_ = 0;     // its points and minus signs, a bit per byte
  std::uint64_t minus_ = 0;
  std::uint64_t starts_ = 0;  // and where its values start and end
  std::uint64_t ends_ = 0;
};

}  // namespace hueprep::text
