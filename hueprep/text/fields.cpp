#include "hueprep/text/fields.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace hueprep::text {
namespace {

char* put_right(char* out, const char* text, int size, int width) {
  if (size > width) {
    std::memset(out, '*', width);
    return out + width;
  }
  std::memset(out, ' ', width - size);
  std::memcpy(out + width - size, text, size);
  return out + width;
}

char* put_non_finite(char* out, double value, int width) {
  if (std::isnan(value)) return put_right(out, "NaN", 3, width);
  const bool negative = value < 0;
  const char* long_form = negative ? "-Infinity" : "Infinity";
  const char* short_form = negative ? "-Inf" : "Inf";
  const int long_size = negative ? 9 : 8;
  if (long_size <= width) return put_right(out, long_form, long_size, width);
  return put_right(out, short_form, long_size - 5, width);
}

}  // namespace

char* put_int(char* out, std::int64_t value, int width) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  // Work in unsigned arithmetic so the most negative value has a magnitude.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  return put_right(out, p, static_cast<int>(end - p), width);
}

char* put_fixed(char* out, double value, int width, int decimals) {
  if (!std::isfinite(value)) return put_non_finite(out, value, width);
  // Large enough for any double in fixed notation with the decimals used.
  char text[400];
  auto [end, ec] = std::to_chars(text, text + sizeof text - 1, value,
                                 std::chars_format::fixed, decimals);
  if (ec != std::errc{}) return put_right(out, text, width + 1, width);
  if (decimals == 0) *end++ = '.';  // a fixed field always shows its point
  return put_right(out, text, static_cast<int>(end - text), width);
}

char* put_fixed(char* out, float value, int width, int decimals) {
  // For |value| < 2^40 and at most 12 decimals, value * 10^decimals needs at
  // most 24 + 28 bits and is exact in a double, so rounding it to an integer
  // in the default mode rounds the exact binary value, ties to even.
  if (!(std::fabs(value) < 0x1p40f) || decimals > 12)
    return put_fixed(out, static_cast<double>(value), width, decimals);
  std::uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const double scaled = std::fabs(static_cast<double>(value)) * static_cast<double>(scale);
  if (!(scaled < 0x1p63))  // too wide for any field anyway; let the general path say so
    return put_fixed(out, static_cast<double>(value), width, decimals);
  std::uint64_t units = static_cast<std::uint64_t>(std::nearbyint(scaled));

  char text[40];
  char* end = text + sizeof text;
  char* p = end;
  for (int i = 0; i < decimals; ++i) {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  }
  *--p = '.';
  do {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units != 0);
  if (std::signbit(value)) *--p = '-';
  return put_right(out, p, static_cast<int>(end - p), width);
}

}  // namespace hueprep::text
