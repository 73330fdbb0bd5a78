#include "hueprep/text/slice_reader.h"

// SSE2 is part of x86-64, the one platform the numerics are written for.
#include <emmintrin.h>

namespace hueprep::text {
namespace {

static_assert(slice_reader::window == 64, "one bit per byte of the slice in a 64-bit mask");

// Bit i of each mask stands for byte i of the 64 bytes from `first`.
struct byte_classes {
  std::uint64_t blank = 0, point = 0, minus = 0, digit = 0;
};

std::uint64_t mask_of(__m128i bytes) {
  return static_cast<std::uint16_t>(_mm_movemask_epi8(bytes));
}

byte_classes classify(const char* first) {
  byte_classes c;
  const __m128i space = _mm_set1_epi8(' '), dot = _mm_set1_epi8('.'), dash = _mm_set1_epi8('-');
  const __m128i below_zero = _mm_set1_epi8('0' - 1), above_nine = _mm_set1_epi8('9' + 1);
  for (int k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 16 * k));
    const __m128i digit =
        _mm_and_si128(_mm_cmpgt_epi8(bytes, below_zero), _mm_cmplt_epi8(bytes, above_nine));
    const int shift = 16 * k;
    c.blank |= mask_of(_mm_cmpeq_epi8(bytes, space)) << shift;
    c.point |= mask_of(_mm_cmpeq_epi8(bytes, dot)) << shift;
    c.minus |= mask_of(_mm_cmpeq_epi8(bytes, dash)) << shift;
    c.digit |= mask_of(digit) << shift;
  }
  return c;
}

// The low n bytes of a word (0 <= n <= 8).
std::uint64_t low_bytes(int n) {
  return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
}

}  // namespace

bool slice_reader::find(const char* first, std::size_t size) {
  if (count_ > max_values) return false;
  const byte_classes c = classify(first);
  const std::uint64_t in_slice = size >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << size) - 1;
  const std::uint64_t nonblank = ~c.blank & in_slice;
  const std::uint64_t all_starts = nonblank & ~(nonblank << 1);
  std::uint64_t starts = all_starts;
  std::uint64_t ends = nonblank & ~(nonblank >> 1);
  int last = -1;
  for (int i = 0; i < count_; ++i) {
    if (starts == 0) return false;  // fewer values than asked for
    const int start = std::countr_zero(starts), end = std::countr_zero(ends);
    starts &= starts - 1;
    ends &= ends - 1;
    // Digits and point fit the 8-byte word; a leading minus may lie before it.
    const int negative = static_cast<int>((c.minus >> start) & 1), length = end - start + 1;
    if (length - negative > 8) return false;
    const std::uint64_t bits = ((std::uint64_t{1} << length) - 1) << start;
    const std::uint64_t point = c.point & bits;
    if ((point & (point - 1)) != 0 || (c.digit & bits) == 0) return false;  // two points, no digit
    const int digits = length - negative - (point != 0);
    if (digits > 7) return false;

    // Byte b of the word loaded for this token is byte end - 7 + b of the slice.
    token& t = tokens_[i];
    t.end = end;
    if (point != 0) {
      const int at = std::countr_zero(point), in_word = at - (end - 7);
      t.after_point = ~low_bytes(in_word + 1);
      t.before_point = low_bytes(in_word);
      t.decimals = end - at;
    } else {
      t.after_point = ~std::uint64_t{0};
      t.before_point = 0;
      t.decimals = 0;
    }
    t.digits = ~low_bytes(8 - digits) & 0x0F0F0F0F0F0F0F0F;
    t.sign = negative ? 0x80000000u : 0;
    last = end;
  }
  // Up to the end of the last value taken: nothing but blanks, digits,
  // points, and minus signs that start a value.
  const std::uint64_t taken = last == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << last) - 1;
  if ((~(c.blank | c.digit | c.point | c.minus) & taken) != 0) return false;
  if ((c.minus & ~all_starts & taken) != 0) return false;
  first_ = first;
  return true;
}

}  // namespace hueprep::text
