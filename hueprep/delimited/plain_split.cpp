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
  // 64 bytes at a time, a word of each mask, from four blocks of 16; the
  // last group copied into a buffer padded with NUL bytes, of no class.
  std::uint32_t word = 0;
  for (std::uint32_t at = 0; at < size; at += 64, ++word) {
    alignas(16) char padded[64];
    const char* group = record.data() + at;
    if (size - at < 64) {
      std::memset(padded, 0, sizeof padded);
      std::memcpy(padded, group, size - at);
      group = padded;
    }
    std::uint64_t delimiter_bits = 0, quote_bits = 0, number_bits = 0, point_bits = 0,
                  minus_bits = 0;
    for (int b = 0; b < 4; ++b) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + 16 * b));
      auto bits_of = [b](__m128i m) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m))) << (16 * b);
      };
      const __m128i point = _mm_cmpeq_epi8(block, points);
      delimiter_bits |= bits_of(_mm_cmpeq_epi8(block, delimiters));
      quote_bits |= bits_of(_mm_cmpeq_epi8(block, quotes));
      number_bits |= bits_of(_mm_or_si128(_mm_cmplt_epi8(_mm_add_epi8(block, shift), ten), point));
      point_bits |= bits_of(point);
      minus_bits |= bits_of(_mm_cmpeq_epi8(block, minuses));
    }
    if (quote_bits != 0) return false;
    for (; delimiter_bits != 0; delimiter_bits &= delimiter_bits - 1)
      ends_.push_back(at + static_cast<std::uint32_t>(__builtin_ctzll(delimiter_bits)));
    number_[word] = number_bits;
    point_[word] = point_bits;
    minus_[word] = minus_bits;
  }
  number_[word] = point_[word] = minus_[word] = 0;
  ends_.push_back(size);
  return true;
}

bool plain_row::plain(std::size_t k, plain_field& f) const {
  const std::uint32_t start = k == 0 ? 0 : ends_[k - 1] + 1, end = ends_[k];
  const std::uint32_t size = end - start;
  // Nine bytes at most (a minus sign, seven digits, a point), and the eight
  // before the end inside the record.
  if (size == 0 || size > 9 || end < 8) return false;
  const std::uint64_t field = (std::uint64_t{1} << size) - 1;
  const std::uint64_t number = bits(number_, start) & field;
  const std::uint64_t points = bits(point_, start) & field;
  const std::uint64_t minus = bits(minus_, start) & 1;
  // Every byte a digit, but one point and a leading minus sign at most, and
  // a digit at least (no popcount: x86-64 has no such instruction before
  // POPCNT).
  if ((number | minus) != field || (points & (points - 1)) != 0 || number == points ||
      size - (points != 0) - minus > 7)
    return false;
  // The 8-byte word that ends with the field's last byte: the field starts
  // `offset` bytes into it (-1: a minus sign just before it).
  f.end = end;
  f.offset = static_cast<int>(start) - (static_cast<int>(end) - 8);
  f.point = f.offset >= 0 ? points << f.offset : points >> 1;
  f.negative = minus != 0;
  return true;
}

}  // namespace hueprep::delimited
