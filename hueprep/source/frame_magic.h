#pragma once
// The magic numbers that begin the frames of zstd and lz4, and the
// skippable frames the two share (0x184D2A50 to 0x184D2A5F), little-endian:
// whether bytes begin one, when only the first of its four may be known yet
// (a stream's bytes arrive as they will).
#include <cstddef>

namespace hueprep {

inline constexpr unsigned char zstd_frame_magic[4] = {0x28, 0xB5, 0x2F, 0xFD};
inline constexpr unsigned char lz4_frame_magic[4] = {0x04, 0x22, 0x4D, 0x18};

// Whether the `size` bytes (at most 4) begin `magic`.
inline bool begins_magic(const unsigned char* bytes, std::size_t size,
                         const unsigned char (&magic)[4]) {
  for (std::size_t k = 0; k < size; ++k)
    if (bytes[k] != magic[k]) return false;
  return true;
}

// Whether the `size` bytes (at most 4) begin a skippable frame's magic.
inline bool begins_skippable_magic(const unsigned char* bytes, std::size_t size) {
  constexpr unsigned char skippable[4] = {0x50, 0x2A, 0x4D, 0x18};
  for (std::size_t k = 0; k < size; ++k)
    if ((k == 0 ? bytes[0] & 0xF0 : bytes[k]) != skippable[k]) return false;
  return true;
}

}  // namespace hueprep
