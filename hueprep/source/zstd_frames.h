#pragma once
// What libzstd checks of a zstd stream only when a whole frame arrives at
// once, checked here however the bytes arrive: each frame is one of
// today's format or a skippable one (libzstd takes its legacy formats'
// frames only whole), its header can be read (libzstd takes some wrong
// headers in pieces), the content holds the size the header declares, a
// frame that declares no content holds no RLE block (which libzstd refuses
// in pieces only), and no compressed block is of no bytes (which libzstd
// takes in pieces). The checks follow the compressed bytes the
// decoder takes, frame by frame, and keep no more than a header.
#include <zstd_errors.h>

#include <cstddef>
#include <cstdint>

namespace hueprep {

class zstd_frames {
 public:
  // Whether the frame's first bytes so far, with those to come (`next`,
  // `available` of them), begin zstd's magic number or a skippable frame's
  // (0x184D2A50 to 5F); always true past them.
  bool magic_begins(const unsigned char* next, std::size_t available) const;

  // Follows `size` more bytes of the frame, as the decoder took them, and
  // `decoded` more bytes of its content: the fault found, or
  // ZSTD_error_no_error.
  ZSTD_ErrorCode take(const unsigned char* bytes, std::size_t size, std::size_t decoded);

  // The frame has ended: its fault, or ZSTD_error_no_error; the next bytes
  // start another.
  ZSTD_ErrorCode end();

 private:
  void walk_blocks(const unsigned char* bytes, std::size_t size);

  unsigned char header_[18] = {};  // the frame's first bytes, the longest header's
  std::size_t header_size_ = 0;    // of them kept
  bool header_read_ = false;
  unsigned long long content_size_ = 0;  // declared, or ZSTD_CONTENTSIZE_UNKNOWN
  std::uint64_t decoded_ = 0;            // of the frame's content so far
  std::uint64_t at_ = 0;                 // the frame's bytes taken so far
  // The blocks, once the header of a frame of today's format is read: where
  // the next block's header starts, how many of its 3 bytes are held.
  bool walking_ = false;
  std::uint64_t block_at_ = 0;
  unsigned char block_header_[3] = {};
  int block_held_ = 0;
  bool rle_block_ = false;               // an RLE block met
  bool empty_compressed_block_ = false;  // a compressed block of no bytes met
};

}  // namespace hueprep
