// Orders a small array through the installed library; exit status 1 on a fault.
#include <ordperm.h>

#include <array>
#include <cstdint>
#include <cstdio>

int main() {
  const std::array<float, 3> a{3.0f, 1.0f, 2.0f};
  std::array<std::int32_t, 3> idx{};
  const std::int32_t n = 3;
  ordperm_(&n, a.data(), idx.data());
  const bool ok = idx == std::array<std::int32_t, 3>{2, 3, 1};
  std::puts(ok ? "consumer: ok" : "consumer: wrong order");
  return ok ? 0 : 1;
}
