// Run by hand (about a minute or two): the slice reader against strtof
//   1. for every token of one to eight bytes of digits, points and minus
//      signs, as the only value of a slice: it takes exactly the plain
//      decimals (an optional leading minus, one to seven digits, at most one
//      point), each with strtof's value;
//   2. for 20 million random plain decimals of one to seven digits, and 20
//      million that lie next to a midpoint between two singles, where a
//      scaling that rounds twice would go wrong.
// Prints the counts and exits with status 1 at the first disagreement. Runs
// with AVX2 where the processor has it; `exhaustive_slice_reader sse2`
// checks the SSE2 classification.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "hueprep/numbers/slice_reader.h"
#include "value_slices.h"

namespace {

using hueprep::numbers::slice_reader;

long checked = 0;
slice_reader::vectors vectors = slice_reader::vectors::best;

// Reads `token` (NUL-ended, in a slice of its own) and compares.
void check(const char* token, int length) {
  char window[8 + slice_reader::window];
  std::memset(window, '7', sizeof window);
  std::memcpy(window + 8, token, static_cast<std::size_t>(length));
  slice_reader reader(1, vectors);
  const bool taken = reader.find(window + 8, static_cast<std::size_t>(length));
  const bool plain = plain_decimal_token(std::string_view(token, static_cast<std::size_t>(length)));
  if (taken != plain) {
    std::printf("\"%s\": %s, but it is %sa plain decimal\n", token, taken ? "taken" : "left",
                plain ? "" : "not ");
    std::exit(1);
  }
  if (taken) {
    const float fast = reader.value(0), exact = std::strtof(token, nullptr);
    if (std::memcmp(&fast, &exact, sizeof fast) != 0) {
      std::printf("\"%s\": %a, strtof %a\n", token, static_cast<double>(fast),
                  static_cast<double>(exact));
      std::exit(1);
    }
  }
  ++checked;
}

void check_decimal(long digits, int decimals, bool negative) {
  char text[32];
  const long scale = static_cast<long>(std::pow(10, decimals));
  int n = std::snprintf(text, sizeof text, "%s%ld", negative ? "-" : "", digits / scale);
  if (decimals > 0)
    n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ".%0*ld", decimals,
                       digits % scale);
  check(text, n);
}

}  // namespace

int main(int argc, char** argv) {
  // `exhaustive_slice_reader sse2` checks the classification every x86-64 has.
  if (argc > 1 && std::strcmp(argv[1], "sse2") == 0) vectors = slice_reader::vectors::sse2;
  const char alphabet[] = "0123456789.-";
  char token[9];
  for (int length = 1; length <= 8; ++length) {
    int digit[8] = {};
    for (;;) {
      for (int k = 0; k < length; ++k) token[k] = alphabet[digit[k]];
      token[length] = '\0';
      check(token, length);
      int k = length - 1;
      while (k >= 0 && ++digit[k] == 12) digit[k--] = 0;
      if (k < 0) break;
    }
    std::printf("every token of %d bytes: %ld checked so far\n", length, checked);
  }

  std::mt19937_64 rng(12);
  for (long n = 0; n < 20'000'000; ++n) {
    const int width = 1 + static_cast<int>(rng() % 7);
    const long digits = static_cast<long>(rng() % static_cast<std::uint64_t>(std::pow(10, width)));
    check_decimal(digits, static_cast<int>(rng() % static_cast<std::uint64_t>(width + 1)),
                  rng() % 2);
  }
  std::printf("random plain decimals: %ld checked so far\n", checked);

  // Seven-digit decimals nearest a midpoint between two neighbouring singles.
  for (long n = 0; n < 20'000'000 / 3; ++n) {
    const int decimals = static_cast<int>(rng() % 8);
    const double scale = std::pow(10, decimals);
    const long digits = 1'000'000 + static_cast<long>(rng() % 9'000'000);
    const float below = static_cast<float>(static_cast<double>(digits) / scale);
    const double midpoint =
        (static_cast<double>(below) + static_cast<double>(std::nextafter(below, 1e30f))) / 2;
    const long nearest = std::lround(midpoint * scale);
    for (long d = nearest - 1; d <= nearest + 1; ++d)
      if (d > 0 && d < 10'000'000) check_decimal(d, decimals, rng() % 2);
  }
  std::printf("decimals next to midpoints: %ld checked in all; all agree\n", checked);
  return 0;
}
