#include "hueprep/formats/delimited/plain_split.h"

#include <emmintrin.h>

#include <cstring>

namespace hueprep::delimited {

bool plain_row::split(std::string_view record, char delimiter) {
  fields_ = 0;
  if (delimiter == ' ') return false;
  if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
  if (record.size() > most_bytes) return false;
  record_ = record;
  const auto size = static_cast<std::uint32_t>(record.size());
  const __m128i delimiters = _mm_set1_epi8(delimiter), quotes = _mm_set1_epi8('"');
  std::uint32_t* end = ends_;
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
  fields_ = static_cast<std::size_t>(end - ends_);
  return true;
}

}  // namespace hueprep::delimited
