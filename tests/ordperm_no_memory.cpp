// ordperm_ when its workspace cannot be allocated: this program's malloc
// refuses every large request, and the permutation must still be right.
#include <ordperm.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "selection_order.h"

extern "C" void* __libc_malloc(std::size_t size);

namespace {
bool refused = false;
}

extern "C" void* malloc(std::size_t size) {
  if (size >= 100000) {
    refused = true;
    return nullptr;
  }
  return __libc_malloc(size);
}

int main() {
  std::mt19937 rng(13);
  std::vector<float> a(20000);
  for (float& x : a) x = static_cast<float>(rng() % 300) / 10.0f;
  std::vector<std::int32_t> idx(a.size());
  const auto n = static_cast<std::int32_t>(a.size());
  ordperm_(&n, a.data(), idx.data());
  const bool right = idx == selection_order(a);
  std::printf("workspace refused: %s, permutation %s\n", refused ? "yes" : "no",
              right ? "right" : "wrong");
  return refused && right ? 0 : 1;
}
