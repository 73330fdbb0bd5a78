#include "hueprep/source/zstd_frames.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>

#include "hueprep/source/frame_magic.h"

namespace hueprep {
namespace {

// The bytes of a frame header of today's format, from its descriptor (the
// byte after the magic number): the magic, the descriptor, the window's
// byte (unless the frame is one segment), the dictionary's id and the
// content's size.
std::uint64_t header_bytes(unsigned char descriptor) {
  const bool one_segment = (descriptor >> 5 & 1) != 0;
  const int dictionary[4] = {0, 1, 2, 4}, size[4] = {one_segment ? 1 : 0, 2, 4, 8};
  return static_cast<std::uint64_t>(5 + (one_segment ? 0 : 1) + dictionary[descriptor & 3] +
                                    size[descriptor >> 6]);
}

}  // namespace

bool zstd_frames::magic_begins(const unsigned char* next, std::size_t available) const {
  if (header_read_ || header_size_ >= 4) return true;
  unsigned char magic[4];
  std::memcpy(magic, header_, header_size_);
  const std::size_t n = std::min(sizeof magic - header_size_, available);
  std::memcpy(magic + header_size_, next, n);
  const std::size_t known = header_size_ + n;
  return begins_magic(magic, known, zstd_frame_magic) || begins_skippable_magic(magic, known);
}

ZSTD_ErrorCode zstd_frames::take(const unsigned char* bytes, std::size_t size,
                                 std::size_t decoded) {
  decoded_ += decoded;
  if (!header_read_) {
    const std::size_t n = std::min(size, sizeof header_ - header_size_);
    std::memcpy(header_ + header_size_, bytes, n);
    header_size_ += n;
    // 0 for a skippable frame; an error while too few bytes are in, or for
    // a wrong header.
    const unsigned long long declared = ZSTD_getFrameContentSize(header_, header_size_);
    if (declared != ZSTD_CONTENTSIZE_ERROR) {
      header_read_ = true;
      content_size_ = declared;
      walking_ = begins_magic(header_, 4, zstd_frame_magic);
      block_at_ = header_bytes(header_[4]);
    } else if (header_size_ == sizeof header_) {
      return ZSTD_error_frameParameter_unsupported;
    }
  }
  walk_blocks(bytes, size);
  at_ += size;
  if ((rle_block_ && content_size_ == 0) || empty_compressed_block_)
    return ZSTD_error_corruption_detected;
  return ZSTD_error_no_error;
}

// Reads each block's header among the bytes [at_, at_ + size) of the
// frame, and steps over its content.
void zstd_frames::walk_blocks(const unsigned char* bytes, std::size_t size) {
  const std::uint64_t end = at_ + size;
  while (walking_ && block_at_ + static_cast<std::uint64_t>(block_held_) < end) {
    block_header_[block_held_] = bytes[block_at_ + static_cast<std::uint64_t>(block_held_) - at_];
    if (++block_held_ < 3) continue;
    const std::uint32_t header = std::uint32_t{block_header_[0]} |
                                 std::uint32_t{block_header_[1]} << 8 |
                                 std::uint32_t{block_header_[2]} << 16;
    const unsigned type = header >> 1 & 3;  // raw, RLE, compressed
    rle_block_ = rle_block_ || type == 1;
    // A compressed block holds at least its literals' header.
    empty_compressed_block_ = empty_compressed_block_ || (type == 2 && header >> 3 == 0);
    block_at_ += 3 + (type == 1 ? 1 : header >> 3);
    block_held_ = 0;
    walking_ = (header & 1) == 0;  // the last block ends the walk
  }
}

ZSTD_ErrorCode zstd_frames::end() {
  const bool read = header_read_;
  const bool sized = content_size_ == ZSTD_CONTENTSIZE_UNKNOWN || decoded_ == content_size_;
  *this = {};
  if (!read) return ZSTD_error_frameParameter_unsupported;
  return sized ? ZSTD_error_no_error : ZSTD_error_corruption_detected;
}

}  // namespace hueprep
