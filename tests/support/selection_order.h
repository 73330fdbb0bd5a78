#pragma once
// The selection sort that ordperm_ must reproduce, written out as plainly as
// possible (1-based positions): at step i, the first position holding the
// smallest value among i..n is exchanged with i.
#include <cstdint>
#include <utility>
#include <vector>

inline std::vector<std::int32_t> selection_order(const std::vector<float>& a) {
  const std::size_t n = a.size();
  std::vector<std::int32_t> idx(n + 1);
  for (std::size_t k = 1; k <= n; ++k) idx[k] = static_cast<std::int32_t>(k);
  for (std::size_t i = 1; i <= n; ++i) {
    std::size_t m = i;
    for (std::size_t k = i + 1; k <= n; ++k)
      if (a[static_cast<std::size_t>(idx[m] - 1)] > a[static_cast<std::size_t>(idx[k] - 1)]) m = k;
    std::swap(idx[i], idx[m]);
  }
  return {idx.begin() + 1, idx.end()};
}
