#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "hueprep/source/byte_source.h"

namespace hueprep {

// zstd_or_lz4: a stream that begins with a skippable frame, whose magic
// numbers the two formats share.
enum class compression { none, gzip, bzip2, xz, zstd, lz4, zstd_or_lz4 };

// Bytes enough to tell the formats apart.
constexpr std::size_t compression_magic_size = 10;

// The most memory a stream may ask for its window or dictionary (xz -9 asks
// 64 MiB, zstd --long up to 2 GiB); beyond it the stream is refused.
constexpr std::uint64_t max_window = std::uint64_t{1} << 30;

// The compression of a stream whose first bytes are `head` (all of them
// when there are fewer than compression_magic_size). Only the magic numbers
// count, never a name; anything else is text.
compression detect_compression(const unsigned char* head, std::size_t size);

// A source of the decompressed bytes of `compressed`, which must outlive it.
std::unique_ptr<byte_source> make_decompressor(compression format, byte_source& compressed);

}  // namespace hueprep
