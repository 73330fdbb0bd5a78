#pragma once
// The fast path of reading a flux, as the archives print one: an optional
// leading minus, digits with at most one point and no exponent (7798.30127,
// -0.0421), at most 15 digits in at most 16 bytes. Told and converted from
// the 16 bytes that end with it, with SSE2, which every x86-64 has: byte
// classes give where the digits and the point are, the digits before the
// point move up over it, and two 8-digit groups are gathered by
// multiply-and-shift. No branch depends on where the point is or how long
// the field is, which is what a byte-by-byte reading mispredicts.
//
// The value is read_plain_double's, bit for bit: the same integer of
// digits, below 2^53, divided once by the same power of ten.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hueprep/numbers/plain_decimal.h"

namespace hueprep::numbers {

namespace short_double_detail {

// 16 bytes of 0 then 16 of 0xFF: the 16 from offset n are 0xFF in the last n.
alignas(32) inline constexpr unsigned char last_bytes[32] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace short_double_detail

// Reads the `size` bytes that end at `end` (the 16 bytes before `end` must
// be readable) into `value`: false when they are not of the form above.
inline bool read_short_double(const char* end, std::size_t size, double& value) {
  using namespace short_double_detail;
  static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (size == 0 || size > 16) return false;
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
  const __m128i field = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last_bytes + size));
  const __m128i first = _mm_andnot_si128(_mm_slli_si128(field, 1), field);
  const __m128i above_zero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i digit =
      _mm_and_si128(_mm_cmpeq_epi8(_mm_min_epu8(above_zero, _mm_set1_epi8(9)), above_zero), field);
  const __m128i point = _mm_and_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')), field);
  const __m128i minus = _mm_and_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')), first);
  const auto mask = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
  const unsigned digits = mask(digit), points = mask(point), minus_sign = mask(minus);
  // Nothing but digits, one point at most and a leading minus; one digit
  // at least and 15 at most (the bytes less the point and the sign), so
  // that they fit 2^53.
  if ((digits | points | minus_sign) != mask(field) || (points & (points - 1)) != 0 ||
      digits == 0 || size - (points != 0) - (minus_sign != 0) > 15)
    return false;
  // The bytes before the point move up over it (with no point, or one in
  // the first byte, none move), and every byte that is no digit counts 0.
  const int point_at = __builtin_ctz(points | 0x10000) & 15;
  const __m128i before =
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(last_bytes + 16 - point_at)),
                     _mm_setzero_si128());
  const __m128i values = _mm_and_si128(above_zero, digit);
  const __m128i moved = _mm_or_si128(_mm_andnot_si128(before, values),
                                     _mm_slli_si128(_mm_and_si128(values, before), 1));
  std::uint64_t halves[2];
  std::memcpy(halves, &moved, sizeof halves);
  const std::uint64_t number =
      std::uint64_t{eight_digits(halves[0])} * 100000000 + eight_digits(halves[1]);
  // The decimals are the bytes after the point, to the field's end.
  const int decimals = points != 0 ? 15 - point_at : 0;
  value = static_cast<double>(number) / powers[decimals];
  if (minus_sign != 0) value = -value;
  return true;
}

}  // namespace hueprep::numbers
