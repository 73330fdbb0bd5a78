// F10.4 for every one of the 2^32 single reals against printf's exact
// conversion padded to ten columns (asterisks when longer; NaN and the
// infinities in their own forms), through both put_fixed and put_f10_4. Not part of the test suite:
// it runs for minutes. Prints the number of values checked and of mismatches.
//
//   exhaustive_f10_4 [THREADS]
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "hueprep/output/edit_descriptors.h"

namespace {

void expected(float v, char (&out)[16]) {
  char text[64];
  int n;
  if (std::isnan(v))
    n = std::snprintf(text, sizeof text, "%10s", "NaN");
  else if (std::isinf(v))
    n = std::snprintf(text, sizeof text, "%10s", v < 0 ? "-Infinity" : "Infinity");
  else
    n = std::snprintf(text, sizeof text, "%10.4f", static_cast<double>(v));
  if (n > 10) std::memset(text, '*', 10);
  std::memcpy(out, text, 10);
}

struct tally {
  std::uint64_t checked = 0, wrong = 0;
  std::uint32_t first_wrong = 0;
};

void check_range(std::uint64_t begin, std::uint64_t end, tally& t) {
  char want[16], got[16], lean[16];
  for (std::uint64_t bits = begin; bits < end; ++bits) {
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    expected(v, want);
    hueprep::put_fixed(got, v, 10, 4);
    hueprep::put_f10_4(lean, v);
    ++t.checked;
    if ((std::memcmp(want, got, 10) != 0 || std::memcmp(want, lean, 10) != 0) && t.wrong++ == 0)
      t.first_wrong = static_cast<std::uint32_t>(bits);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned threads =
      argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : std::thread::hardware_concurrency();
  const std::uint64_t all = std::uint64_t{1} << 32;
  std::vector<tally> tallies(threads);
  std::vector<std::thread> workers;
  for (unsigned k = 0; k < threads; ++k)
    workers.emplace_back(check_range, all * k / threads, all * (k + 1) / threads,
                         std::ref(tallies[k]));
  tally total;
  for (unsigned k = 0; k < threads; ++k) {
    workers[k].join();
    total.checked += tallies[k].checked;
    if (tallies[k].wrong != 0 && total.wrong == 0) total.first_wrong = tallies[k].first_wrong;
    total.wrong += tallies[k].wrong;
  }
  std::printf("F10.4: %llu single reals checked, %llu mismatches",
              static_cast<unsigned long long>(total.checked),
              static_cast<unsigned long long>(total.wrong));
  if (total.wrong != 0) std::printf(" (first: bits 0x%08X)", total.first_wrong);
  std::printf("\n");
  return total.wrong == 0 ? 0 : 1;
}
