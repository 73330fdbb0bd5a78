/*
 * Sorts 64 consecutive bytes into blanks, points, minus signs and digits, one 64-bit mask per
 * class. Two routines do the same work on 16-byte or 32-byte blocks: each compares a block with
 * every class, packs the answers into bits and shifts them to the block's place. A processor check
 * tells callers whether the wider routine may run.
 */
#include "hueprep/numbers/byte_classes.h"

// SSE2 is part of x86-64, the one platform the numerics are written for;
// AVX2 is used where the processor has it.
#include <immintrin.h>

namespace hueprep::numbers {
namespace {

std::uint64_t mask_of(__m128i bytes) {
  return static_cast<std::uint16_t>(_mm_movemask_epi8(bytes));
}

}  // namespace

byte_classes classify_sse2(const char* first) {
  byte_classes c;
  const __m128i space = _mm_set1_epi8(' '), dot = _mm_set1_epi8('.'), dash = _mm_set1_epi8('-');
  const __m128i below_zero = _mm_set1_epi8('0' - 1), above_nine = _mm_set1_epi8('9' + 1);
  for (int k = 0; k < 4; ++k) {
    // All 64 bytes must be readable, however short the text of interest; no alignment is needed.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 16 * k));
    // These comparisons are signed, so bytes from 0x80 up count as negative, fall below '0' and
    // are not taken for digits.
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

namespace {

[[gnu::target("avx2")]] std::uint64_t mask_of(__m256i bytes) {
  // The intrinsic returns an int, negative when byte 31 matches; widening it without this cast
  // would set the upper 32 bits too.
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

}  // namespace

[[gnu::target("avx2")]] byte_classes classify_avx2(const char* first) {
  byte_classes c;
  const __m256i space = _mm256_set1_epi8(' '), dot = _mm256_set1_epi8('.');
  const __m256i dash = _mm256_set1_epi8('-'), zero = _mm256_set1_epi8('0');
  const __m256i nine = _mm256_set1_epi8(9);
  for (int k = 0; k < 2; ++k) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + 32 * k));
    // A digit is a byte whose distance above '0', unsigned, is at most 9.
    const __m256i above_zero = _mm256_sub_epi8(bytes, zero);
    // The subtraction wraps: '/' becomes 255, which the minimum cuts to 9, so the two differ,
    // while '5' becomes 5 and stays equal.
    const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(above_zero, nine), above_zero);
    const int shift = 32 * k;
    c.blank |= mask_of(_mm256_cmpeq_epi8(bytes, space)) << shift;
    c.point |= mask_of(_mm256_cmpeq_epi8(bytes, dot)) << shift;
    c.minus |= mask_of(_mm256_cmpeq_epi8(bytes, dash)) << shift;
    c.digit |= mask_of(digit) << shift;
  }
  return c;
}

bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

}  // namespace hueprep::numbers
