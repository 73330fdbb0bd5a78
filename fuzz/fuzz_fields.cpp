// Fixed-width fields on arbitrary floats, doubles and integers: always
// exactly the width, and for finite values the digits printf gives.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hueprep/output/edit_descriptors.h"

namespace {

template <class T>
T take(const std::uint8_t*& data) {
  T value;
  std::memcpy(&value, data, sizeof value);
  data += sizeof value;
  return value;
}

std::string expected_fixed(double v, int width, int decimals) {
  std::string text;
  if (std::isnan(v)) {
    text = "NaN";
  } else if (std::isinf(v)) {
    text = v < 0 ? (width >= 9 ? "-Infinity" : "-Inf") : (width >= 8 ? "Infinity" : "Inf");
  } else {
    char buffer[400];
    // '#' keeps the point of a field with no decimals, as fixed fields do.
    std::snprintf(buffer, sizeof buffer, "%#.*f", decimals, v);
    text = buffer;
  }
  if (static_cast<int>(text.size()) > width)
    return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

void check(const char* out, const char* end, const std::string& want, int width) {
  if (end - out != width || std::string(out, end) != want) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 + sizeof(float) + sizeof(double) + sizeof(std::int64_t)) return 0;
  const int width = 1 + data[0] % 30;
  const int decimals = data[1] % 17;
  data += 2;
  const float f = take<float>(data);
  const double d = take<double>(data);
  const auto i = take<std::int64_t>(data);
  char out[64];

  check(out, hueprep::put_fixed(out, f, width, decimals), expected_fixed(f, width, decimals),
        width);
  check(out, hueprep::put_fixed(out, d, width, decimals), expected_fixed(d, width, decimals),
        width);
  // The data file's F10.4 on the float as it stands.
  check(out, hueprep::put_fixed(out, f, 10, 4), expected_fixed(f, 10, 4), 10);

  char text[32];
  const int n = std::snprintf(text, sizeof text, "%*lld", width, static_cast<long long>(i));
  const std::string want =
      n > width ? std::string(static_cast<std::size_t>(width), '*') : std::string(text);
  check(out, hueprep::put_int(out, i, width), want, width);
  return 0;
}
