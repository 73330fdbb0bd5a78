#pragma once
// The classes of the 64 bytes of a value slice's window, a bit per byte: the
// masks both fast readers of value slices work from.
#include <cstdint>

namespace hueprep::numbers {

// Bit i of each mask stands for byte i of the 64 bytes from `first`.
struct byte_classes {
  std::uint64_t blank = 0, point = 0, minus = 0, digit = 0;
};

// SSE2, on every x86-64: four 16-byte blocks.
byte_classes classify_sse2(const char* first);

// AVX2: two 32-byte blocks; only where has_avx2(). The same masks.
byte_classes classify_avx2(const char* first);

bool has_avx2();

}  // namespace hueprep::numbers
