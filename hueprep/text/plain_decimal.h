#pragma once
// The one conversion both fast readers of plain decimals share.
#include <cstdint>

namespace hueprep::text {

// The single nearest to digits * 10^-decimals, for digits <= 2^24 and
// decimals <= 7 (ties to even).
//
// digits * 10^-decimals in double differs from digits / 10^decimals by less
// than 2^-52 relatively, while digits / 10^decimals is either a single or
// further than 2^-48 from every midpoint between two singles (a midpoint
// needs 25 significant bits; the gap is at least 1/(10^decimals 2^25)). So
// rounding the double product to single rounds the decimal correctly.
inline float plain_decimal(std::uint32_t digits, int decimals) {
  static constexpr double tenths[] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7};
  return static_cast<float>(static_cast<double>(digits) * tenths[decimals]);
}

}  // namespace hueprep::text
