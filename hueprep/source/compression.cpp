#include "hueprep/source/compression.h"

#include <cstring>

#include "hueprep/source/decompressors.h"
#include "hueprep/source/frame_magic.h"

namespace hueprep {
namespace {

bool starts_with(const unsigned char* head, std::size_t size, const char* magic,
                 std::size_t magic_size) {
  return size >= magic_size && std::memcmp(head, magic, magic_size) == 0;
}

}  // namespace

compression detect_compression(const unsigned char* head, std::size_t size) {
  // gzip: ID1 ID2 and the only method there is, deflate.
  if (starts_with(head, size, "\x1f\x8b\x08", 3)) return compression::gzip;
  if (starts_with(head, size,
                  "\xfd"
                  "7zXZ\0",
                  6))
    return compression::xz;
  // zstd: a frame; lz4: a frame (0x184D2204, little-endian); either: a
  // skippable frame (0x184D2A50 to 0x184D2A5F), which the two share.
  if (size >= 4 && begins_magic(head, 4, zstd_frame_magic)) return compression::zstd;
  if (size >= 4 && begins_magic(head, 4, lz4_frame_magic)) return compression::lz4;
  if (size >= 4 && begins_skippable_magic(head, 4)) return compression::zstd_or_lz4;
  // bzip2: "BZh", the block size 1-9, then the magic of a block (pi) or of
  // the end of the stream (sqrt(pi)); a text would have to begin "BZh91AY&SY".
  if (size >= 10 && std::memcmp(head, "BZh", 3) == 0 && head[3] >= '1' && head[3] <= '9' &&
      (std::memcmp(head + 4, "\x31\x41\x59\x26\x53\x59", 6) == 0 ||
       std::memcmp(head + 4, "\x17\x72\x45\x38\x50\x90", 6) == 0))
    return compression::bzip2;
  return compression::none;
}

std::unique_ptr<byte_source> make_decompressor(compression format, byte_source& compressed) {
  switch (format) {
    case compression::gzip:
      return make_gzip_source(compressed);
    case compression::bzip2:
      return make_bzip2_source(compressed);
    case compression::xz:
      return make_xz_source(compressed);
    case compression::zstd:
      return make_zstd_source(compressed);
    case compression::lz4:
      return make_lz4_source(compressed);
    case compression::zstd_or_lz4:
      return make_skippable_first_source(compressed);
    case compression::none:
      break;
  }
  return nullptr;
}

}  // namespace hueprep
