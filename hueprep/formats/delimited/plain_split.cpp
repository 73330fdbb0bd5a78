#include "hueprep/formats/delimited/plain_split.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "hueprep/numbers/byte_classes.h"

namespace hueprep::delimited {

bool plain_row::split(std::string_view record, char delimiter) {
  fields_ = 0;
  if (delimiter == ' ') return false;
  if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
  if (record.size() > most_bytes) return false;
  record_ = record;
  const auto size = static_cast<std::uint32_t>(record.size());
  const __m128i delimiters = _mm_set1_epi8(delimiter), quotes = _mm_set1_epi8('"');
  std::uint32_t* end = bounds_ + 1;
  // The delimiters of 16 bytes from `bytes`, of which the first `seen` are
  // already taken, the next at byte `at` of the record; false at a quote.
  auto take = [&](const char* bytes, std::uint32_t at, int seen) -> bool {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    if ((static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, quotes))) >> seen) != 0)
      return false;
    for (unsigned marks =
             static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, delimiters))) >> seen;
         marks != 0; marks &= marks - 1)
      *end++ = at + static_cast<std::uint32_t>(__builtin_ctz(marks));
    return true;
  };
  std::uint32_t at = 0;
  for (; at + 16 <= size; at += 16)
    if (!take(record.data() + at, at, 0)) return false;
  if (at < size) {
    // The last bytes: the 16 that end the record, less those seen; in a
    // record of fewer than 16 bytes, a copy padded with NUL bytes, which are
    // neither delimiters nor quotes.
    if (size >= 16) {
      if (!take(record.data() + size - 16, at, static_cast<int>(at + 16 - size))) return false;
    } else {
      alignas(16) char padded[16] = {};
      std::memcpy(padded, record.data(), size);
      if (!take(padded, 0, 0)) return false;
    }
  }
  *end++ = size;
  fields_ = static_cast<std::size_t>(end - (bounds_ + 1));
  return true;
}

plain_row::lanes plain_row::best_lanes() {
  return numbers::has_avx2() ? lanes::avx2 : lanes::words;
}

unsigned plain_row::plain(const std::size_t* positions, int count, lanes how) {
  if (record_.size() < 8) return 0;
  count = std::min(count, most_plain);
  return how == lanes::avx2 ? plain_avx2(positions, count) : plain_words(positions, count);
}

unsigned plain_row::plain_words(const std::size_t* positions, int count) {
  unsigned plain = 0;
  for (int k = 0; k < count; ++k) {
    const gathered g = gather(positions[k]);
    const int size = g.size <= 8 ? static_cast<int>(g.size) : 0;
    if (numbers::plain_digits_of(g.word, size, digits_[k], points_[k], minus_[k])) plain |= 1u << k;
  }
  return plain;
}

// plain_digits_of in four 64-bit lanes, with byte compares where it has
// carry-free arithmetic: the same words for every field it takes, and the
// same verdict.
[[gnu::target("avx2")]] unsigned plain_row::plain_avx2(const std::size_t* positions, int count) {
  const __m256i ones = _mm256_set1_epi64x(-1), zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi64x(1), byte_ones = _mm256_set1_epi8(1);
  const __m256i sixty_four = _mm256_set1_epi64x(64);
  const __m256i zero_char = _mm256_set1_epi8('0'), nine = _mm256_set1_epi8(9);
  const __m256i dot = _mm256_set1_epi8('.'), dash = _mm256_set1_epi8('-');
  const __m256i low_nibbles = _mm256_set1_epi8(0x0F);
  unsigned plain = 0;
  for (int k = 0; k < count; k += 4) {
    gathered g[4];
    for (int j = 0; j < 4; ++j) g[j] = k + j < count ? gather(positions[k + j]) : gathered{0, 0};
    auto lane = [](std::uint64_t v) { return static_cast<long long>(v); };
    const __m256i word =
        _mm256_set_epi64x(lane(g[3].word), lane(g[2].word), lane(g[1].word), lane(g[0].word));
    // The field's top `size` bytes; none for size 0 or more than 8 (a
    // shift by 64 or more).
    const __m256i in_field = _mm256_sllv_epi64(
        ones,
        _mm256_sub_epi64(
            sixty_four,
            _mm256_slli_epi64(_mm256_set_epi64x(g[3].size, g[2].size, g[1].size, g[0].size), 3)));
    const __m256i first_byte = _mm256_andnot_si256(_mm256_slli_epi64(in_field, 8), in_field);
    const __m256i minus_byte = _mm256_and_si256(_mm256_cmpeq_epi8(word, dash), first_byte);
    const __m256i unsigned_part = _mm256_andnot_si256(minus_byte, in_field);
    // A digit is a byte whose distance above '0', unsigned, is at most 9.
    const __m256i above_zero = _mm256_sub_epi8(word, zero_char);
    const __m256i digit = _mm256_and_si256(
        _mm256_cmpeq_epi8(_mm256_min_epu8(above_zero, nine), above_zero), unsigned_part);
    const __m256i points = _mm256_and_si256(_mm256_cmpeq_epi8(word, dot), unsigned_part);
    const __m256i other = _mm256_andnot_si256(_mm256_or_si256(digit, points), unsigned_part);
    const __m256i point = _mm256_and_si256(points, byte_ones);
    const __m256i below_point = _mm256_sub_epi64(point, one);
    // No other byte, one point at most, one to seven digits.
    const __m256i good = _mm256_andnot_si256(
        _mm256_or_si256(_mm256_cmpeq_epi64(digit, zero), _mm256_cmpeq_epi64(digit, ones)),
        _mm256_cmpeq_epi64(_mm256_or_si256(other, _mm256_and_si256(point, below_point)), zero));
    plain |= static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(good))) << k;
    // The bytes before the point move up over it.
    const __m256i values = _mm256_and_si256(word, _mm256_and_si256(digit, low_nibbles));
    const __m256i before = _mm256_andnot_si256(_mm256_cmpeq_epi64(point, zero), below_point);
    const __m256i digits = _mm256_or_si256(_mm256_andnot_si256(before, values),
                                           _mm256_slli_epi64(_mm256_and_si256(values, before), 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits_ + k), digits);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(points_ + k), point);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(minus_ + k),
                        _mm256_and_si256(minus_byte, byte_ones));
  }
  return plain;
}

}  // namespace hueprep::delimited
