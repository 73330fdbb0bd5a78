#include "hueprep/text/slice_reader.h"

// SSE2 is part of x86-64, the one platform the numerics are written for;
// AVX2 is used where the processor has it.
#include <immintrin.h>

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

// SSE2, on every x86-64: four 16-byte blocks.
byte_classes classify_sse2(const char* first) {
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

// AVX2, where the processor has it: two 32-byte blocks.
[[gnu::target("avx2")]] std::uint64_t mask_of(__m256i bytes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

[[gnu::target("avx2")]] byte_classes classify_avx2(const char* first) {
  byte_classes c;
  const __m256i space = _mm256_set1_epi8(' '), dot = _mm256_set1_epi8('.');
  const __m256i dash = _mm256_set1_epi8('-'), zero = _mm256_set1_epi8('0');
  const __m256i nine = _mm256_set1_epi8(9);
  for (int k = 0; k < 2; ++k) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + 32 * k));
    // A digit is a byte whose distance above '0', unsigned, is at most 9.
    const __m256i above_zero = _mm256_sub_epi8(bytes, zero);
    const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(above_zero, nine), above_zero);
    const int shift = 32 * k;
    c.blank |= mask_of(_mm256_cmpeq_epi8(bytes, space)) << shift;
    c.point |= mask_of(_mm256_cmpeq_epi8(bytes, dot)) << shift;
    c.minus |= mask_of(_mm256_cmpeq_epi8(bytes, dash)) << shift;
    c.digit |= mask_of(digit) << shift;
  }
  return c;
}

// Whether `bits` holds eight ones in a row, and nine.
std::uint64_t eight_in_a_row(std::uint64_t bits) {
  bits &= bits >> 1;
  bits &= bits >> 2;
  return bits & (bits >> 4);
}
std::uint64_t nine_in_a_row(std::uint64_t bits) { return eight_in_a_row(bits) & (bits >> 8); }

}  // namespace

bool slice_reader::has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

bool slice_reader::find(const char* first, std::size_t size) {
  // Below 64 bytes, a carry out of the slice's last byte stays in the word.
  if (count_ > max_values || size >= window) return false;
  const byte_classes c = avx2_ ? classify_avx2(first) : classify_sse2(first);
  const std::uint64_t nonblank = ~c.blank & ((std::uint64_t{1} << size) - 1);
  const std::uint64_t all_starts = nonblank & ~(nonblank << 1);
  const std::uint64_t all_ends = nonblank & ~(nonblank >> 1);
  // The last value asked for: its start and end are the count-th ones. The
  // values themselves are found when they are asked for.
  if (count_ < 1) return false;
  std::uint64_t starts = all_starts, ends = all_ends;
  for (int i = 1; i < count_; ++i) {
    starts &= starts - 1;
    ends &= ends - 1;
  }
  if (starts == 0) return false;  // fewer values than asked for
  const int end = __builtin_ctzll(ends);

  // The bytes of the values taken, checked all at once. A bit per byte of
  // the slice up to the end of the last value.
  const std::uint64_t taken = (std::uint64_t{2} << end) - 1;
  const std::uint64_t values = nonblank & taken, digit = c.digit & taken;
  const std::uint64_t point = c.point & taken, minus = c.minus & taken;
  std::uint64_t wrong = values & ~(digit | point | minus);  // any other byte
  wrong |= minus & ~all_starts;                             // a sign inside a value
  // Adding its points to a value carries the first through the rest of it,
  // so that a second point is set again.
  wrong |= (values + point) & point;
  // A value of signs and points only: a run of them that starts a value,
  // with one added, carries past the value's end onto a blank.
  const std::uint64_t signs = values & ~digit;
  const std::uint64_t sign_starts = signs & ~(signs << 1) & all_starts;
  wrong |= (signs + sign_starts) & ~signs & ~values & (taken << 1 | 1);
  // More than seven digits: eight in a row, or nine digits and a point.
  wrong |= eight_in_a_row(digit) | nine_in_a_row(values & ~minus);
  if (wrong != 0) return false;
  first_ = first;
  points_ = c.point;
  minus_ = c.minus;
  starts_ = all_starts;
  ends_ = all_ends;
  return true;
}

}  // namespace hueprep::text
