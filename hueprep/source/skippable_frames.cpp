// A stream that begins with skippable frames (magic numbers 0x184D2A50 to
// 0x184D2A5F, then a 4-byte little-endian size and that many bytes of
// anything), which zstd and lz4 share: its first magic number cannot tell
// which of the two it is. The frames are passed over here, and the magic
// number of the first frame after them decides; that frame and the rest of
// the stream go to its decompressor, which passes over any skippable frame
// further on itself.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "hueprep/source/compressed_input.h"
#include "hueprep/source/decompressors.h"
#include "hueprep/source/frame_magic.h"

namespace hueprep {
namespace {

// The bytes of the stream from the first frame that is not skippable: its
// magic number, taken already, then what the input holds and brings.
class rest_of_stream final : public byte_source {
 public:
  rest_of_stream(compressed_input& in, const unsigned char magic[4]) : in_(in) {
    std::memcpy(magic_, magic, sizeof magic_);
  }

  std::ptrdiff_t read(char* out, std::size_t size) override {
    if (magic_given_ < sizeof magic_) {
      const std::size_t n = std::min(size, sizeof magic_ - magic_given_);
      std::memcpy(out, magic_ + magic_given_, n);
      magic_given_ += n;
      return static_cast<std::ptrdiff_t>(n);
    }
    if (!in_.refill()) return -1;
    const std::size_t n = std::min(size, in_.available);
    std::memcpy(out, in_.next, n);
    in_.next += n;
    in_.available -= n;
    return static_cast<std::ptrdiff_t>(n);
  }

  const char* failure() const override { return in_.failure(); }

 private:
  compressed_input& in_;
  unsigned char magic_[4];
  std::size_t magic_given_ = 0;
};

class skippable_first_source final : public byte_source {
 public:
  explicit skippable_first_source(byte_source& compressed) : in_(compressed) {}

  std::ptrdiff_t read(char* out, std::size_t size) override {
    if (!decompressor_) {
      if (!pass_skippable_frames()) return -1;
      if (!decompressor_) return 0;  // skippable frames alone: no text
    }
    const std::ptrdiff_t n = decompressor_->read(out, size);
    if (n < 0) failure_ = decompressor_->failure();
    return n;
  }

  const char* failure() const override { return failure_; }

 private:
  // Takes `count` bytes of the input into `to` (nullptr: drops them), however
  // they arrive; false at the end of the data or a failure, when `taken`
  // tells how many came.
  bool take(unsigned char* to, std::uint64_t count, std::uint64_t& taken) {
    for (taken = 0; taken < count;) {
      if (!in_.refill()) {
        failure_ = in_.failure();
        return false;
      }
      if (in_.at_end()) return false;
      const auto n =
          static_cast<std::size_t>(std::min<std::uint64_t>(count - taken, in_.available));
      if (to != nullptr) std::memcpy(to + taken, in_.next, n);
      in_.next += n;
      in_.available -= n;
      taken += n;
    }
    return true;
  }

  // Passes over the skippable frames; then, unless the data ends with them,
  // makes the decompressor of the frame after them. False, with the reason
  // in failure_, when the data cannot be read or is neither zstd nor lz4.
  bool pass_skippable_frames() {
    for (;;) {
      unsigned char magic[4], size[4];
      std::uint64_t taken;
      if (!take(magic, sizeof magic, taken)) {
        if (taken == 0 && in_.at_end()) return true;
        return fail_short();
      }
      if (!begins_skippable_magic(magic, 4)) {
        static constexpr unsigned char zstd[4] = {0x28, 0xb5, 0x2f, 0xfd};
        static constexpr unsigned char lz4[4] = {0x04, 0x22, 0x4d, 0x18};
        const bool is_zstd = std::memcmp(magic, zstd, 4) == 0;
        if (!is_zstd && std::memcmp(magic, lz4, 4) != 0) {
          failure_ = "neither zstd nor lz4 data after a skippable frame";
          return false;
        }
        rest_ = std::make_unique<rest_of_stream>(in_, magic);
        decompressor_ = is_zstd ? make_zstd_source(*rest_) : make_lz4_source(*rest_);
        return true;
      }
      if (!take(size, sizeof size, taken)) return fail_short();
      const std::uint64_t skipped = std::uint64_t{size[0]} | std::uint64_t{size[1]} << 8 |
                                    std::uint64_t{size[2]} << 16 | std::uint64_t{size[3]} << 24;
      if (!take(nullptr, skipped, taken)) return fail_short();
    }
  }

  bool fail_short() {
    if (in_.at_end()) failure_ = "unexpected end of the data in a skippable frame";
    return false;
  }

  compressed_input in_;
  std::unique_ptr<rest_of_stream> rest_;
  std::unique_ptr<byte_source> decompressor_;
  const char* failure_ = "";
};

}  // namespace

std::unique_ptr<byte_source> make_skippable_first_source(byte_source& compressed) {
  return std::make_unique<skippable_first_source>(compressed);
}

}  // namespace hueprep
