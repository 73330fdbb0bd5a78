// ordperm_ on arbitrary arrays: the permutation of the plain selection sort.
#include <ordperm.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "selection_order.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<float> a;
  if (size % 2 == 0) {
    // Raw bit patterns: every kind of float.
    a.resize(std::min<std::size_t>(size / sizeof(float), 1500));
    if (!a.empty()) std::memcpy(a.data(), data, a.size() * sizeof(float));
  } else {
    // One byte a value from a small pool, so that ties, NaN and signed
    // zeros meet often and arrays grow past the plain threshold.
    const float pool[8] = {NAN, -0.0f, 0.0f, 1.0f, 2.0f, -INFINITY, INFINITY, 1.5f};
    for (std::size_t k = 0; k < std::min<std::size_t>(size, 1500); ++k)
      a.push_back(pool[data[k] % 8]);
  }
  std::vector<std::int32_t> idx(a.size() + 1, -5);
  const auto n = static_cast<std::int32_t>(a.size());
  ordperm_(&n, a.data(), idx.data());
  if (idx.back() != -5) std::abort();  // nothing written past n
  idx.pop_back();
  if (!a.empty() && idx != selection_order(a)) std::abort();
  return 0;
}
