#include "hueprep/delimited/plain_split.h"

#include <emmintrin.h>

#include <cstring>

namespace hueprep::delimited {

bool plain_row::split(std::string_view record, char delimiter) {
  ends_.clear();
  if (delimiter == ' ') return false;
  if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
  if (record.size() > most_words * 64) return false;
  record_ = record;
  const auto size = static_cast<std::uint32_t>(record.size());
  const __m128i delimiters = _mm_set1_epi8(delimiter), quotes = _mm_set1_epi8('"');
  const __m128i points = _mm_set1_epi8('.'), minuses = _mm_set1_epi8('-');
  // Digits: bytes from '0' to '9', moved so that they are the ten smallest
  // signed bytes.
  const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
  const __m128i ten = _mm_set1_epi8(static_cast<char>(0x80 + 10));
  for (std::uint32_t w = 0; w <= size / 64; ++w) number_[w] = point_[w] = minus_[w] = 0;
  number_[size / 64 + 1] = point_[size / 64 + 1] = minus_[size / 64 + 1] = 0;
  // 16 bytes at a time; the last block ends with the record, overlapping the
  // one before (its bytes already seen are shifted out), or, in a record of
  // fewer than 16 bytes, is copied into a buffer padded with NUL bytes.
  auto classify = [&](const char* bytes, std::uint32_t at, unsigned keep, int drop) -> bool {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    auto bits_of = [&](__m128i m) {
      return (static_cast<unsigned>(_mm_movemask_epi8(m)) >> drop) & keep;
    };
    if (bits_of(_mm_cmpeq_epi8(block, quotes)) != 0) return false;
    const __m128i point = _mm_cmpeq_epi8(block, points);
    for (unsigned marks = bits_of(_mm_cmpeq_epi8(block, delimiters)); marks != 0;
         marks &= marks - 1)
      ends_.push_back(at + static_cast<std::uint32_t>(__builtin_ctz(marks)));
    const unsigned shift_in_word = at % 64;
    number_[at / 64] |=
        std::uint64_t{bits_of(_mm_or_si128(_mm_cmplt_epi8(_mm_add_epi8(block, shift), ten), point))}
        << shift_in_word;
    point_[at / 64] |= std::uint64_t{bits_of(point)} << shift_in_word;
    minus_[at / 64] |= std::uint64_t{bits_of(_mm_cmpeq_epi8(block, minuses))} << shift_in_word;
    return true;
  };
  std::uint32_t at = 0;
  for (; at + 16 <= size; at += 16)
    if (!classify(record.data() + at, at, 0xFFFF, 0)) return false;
  if (at < size) {
    const std::uint32_t left = size - at;
    const unsigned keep = (1u << left) - 1;
    if (size >= 16) {
      if (!classify(record.data() + size - 16, at, keep, static_cast<int>(16 - left))) return false;
    } else {
      alignas(16) char padded[16] = {};
      std::memcpy(padded, record.data(), size);
      if (!classify(padded, 0, keep, 0)) return false;
    }
  }
  ends_.push_back(size);
  return true;
}

}  // namespace hueprep::delimited
