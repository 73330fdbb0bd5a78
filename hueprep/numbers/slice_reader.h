#pragma once
// Fast reading of a value slice of any layout: no plan, no remembered
// layouts.
//
// The slice's bytes are classified with vector compares into masks (blanks,
// points, minus signs, digits; byte_classes.h); the tokens' starts and ends come
// from the masks, and each token is checked by mask arithmetic to be a plain
// decimal: an optional leading minus, one to seven digits, at most one
// point. Each value is then converted from one 8-byte load, with no
// per-character loop: the point byte dropped by masks, the digits gathered
// by multiply-and-shift steps, the decimal scaled once (plain_decimal.h).
//
// The values are those read_reals gives; a slice in any other form (tabs,
// commas, exponents, a plus sign, NaN, eight or more digits, fewer values
// than asked for) is left to it: find() returns false.
#include <cstddef>
#include <cstdint>

#include "hueprep/numbers/byte_classes.h"
#include "hueprep/numbers/plain_decimal.h"
#include "hueprep/numbers/value_slice.h"

namespace hueprep::numbers {

class slice_reader {
 public:
  static constexpr std::size_t window = slice_window;
  static constexpr int max_values = slice_values;

  // The bytes are classified with AVX2 where the processor has it, with
  // SSE2 otherwise; the two give the same masks.
  enum class vectors { sse2, avx2, best };

  // Reads `count` (at most max_values) values per slice.
  explicit slice_reader(int count, vectors use = vectors::best)
      : count_(count), avx2_(use == vectors::avx2 || (use == vectors::best && has_avx2())) {}

  // The API of value_slice.h.
  bool find(const char* first, std::size_t size);

  // Found and converted on demand: most objects are turned away on their
  // errors, and their magnitudes are never asked for.
  float value(int i) const {
    const token t = token_at(i);
    const std::uint64_t bits = ((std::uint64_t{2} << (t.end - t.start)) - 1) << t.start;
    return read_decimal_word(
        first_, decimal_word_of(t.start, t.end, points_ & bits, (minus_ >> t.start) & 1));
  }

 private:
  struct token {
    int start, end;  // the slice's first and last bytes of the value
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

  int count_;
  bool avx2_;
  const char* first_ = nullptr;  // the slice last found
  std::uint64_t points_ = 0;     // its points and minus signs, a bit per byte
  std::uint64_t minus_ = 0;
  std::uint64_t starts_ = 0;  // and where its values start and end
  std::uint64_t ends_ = 0;
};

}  // namespace hueprep::numbers
