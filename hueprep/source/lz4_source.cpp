// lz4 frames through liblz4's frame API. A file may hold several frames one
// after another (lz4 writes them so for files joined with cat), skippable
// frames included; each frame's content checksum, when it has one, is
// checked. Blocks are at most 4 MiB, so there is no window to bound.
#include <lz4frame.h>

#include <cstdio>
#include <cstring>

#include "hueprep/source/compressed_input.h"
#include "hueprep/source/decompressors.h"
#include "hueprep/source/frame_magic.h"

namespace hueprep {
namespace {

class lz4_source final : public byte_source {
 public:
  explicit lz4_source(byte_source& compressed) : in_(compressed) {
    if (LZ4F_isError(LZ4F_createDecompressionContext(&context_, LZ4F_VERSION))) context_ = nullptr;
  }
  ~lz4_source() override { LZ4F_freeDecompressionContext(context_); }

  std::ptrdiff_t read(char* out, std::size_t size) override {
    if (context_ == nullptr) return fail("out of memory for lz4");
    for (;;) {
      if (!in_.refill()) return fail(in_.failure());
      if (in_.at_end()) {
        // The end of the data must fall between frames.
        if (magic_size_ > 0) return fail("unexpected end of lz4 data");
        if (frame_open_) return fail("unexpected end of lz4 data");
        return 0;
      }
      if (!frame_open_ && frames_ > 0) {
        if (!take_magic()) return fail("text after the end of the lz4 data");
        if (magic_size_ < sizeof magic_) continue;
        std::size_t none = 0, fed = sizeof magic_;
        const std::size_t hint = LZ4F_decompress(context_, out, &none, magic_, &fed, nullptr);
        if (LZ4F_isError(hint)) return fail(reason(hint));
        magic_size_ = 0;
        frame_open_ = true;
        continue;
      }
      std::size_t produced = size, consumed = in_.available;
      const std::size_t hint =
          LZ4F_decompress(context_, out, &produced, in_.next, &consumed, nullptr);
      in_.next += consumed;
      in_.available -= consumed;
      if (LZ4F_isError(hint)) return fail(reason(hint));
      frame_open_ = hint != 0;
      if (!frame_open_) ++frames_;
      if (produced > 0) return static_cast<std::ptrdiff_t>(produced);
    }
  }

  const char* failure() const override { return failure_; }

 private:
  const char* reason(std::size_t code) {
    const char* name = LZ4F_getErrorName(code);
    if (std::strstr(name, "Checksum_invalid") != nullptr) return "lz4 data fails its checksum";
    if (std::strstr(name, "allocation") != nullptr) return "out of memory for lz4";
    std::snprintf(reason_, sizeof reason_, "invalid lz4 data (%s)", name);
    return reason_;
  }

  // Between frames: gathers the next frame's magic number, however its
  // bytes arrive; false when they cannot be one (a frame, or a skippable
  // frame, 0x184D2A50 to 0x184D2A5F).
  bool take_magic() {
    while (magic_size_ < sizeof magic_ && in_.available > 0) {
      magic_[magic_size_++] = *in_.next++;
      --in_.available;
    }
    return begins_magic(magic_, magic_size_, lz4_frame_magic) ||
           begins_skippable_magic(magic_, magic_size_);
  }

  std::ptrdiff_t fail(const char* why) {
    failure_ = why;
    return -1;
  }

  compressed_input in_;
  LZ4F_dctx* context_ = nullptr;
  bool frame_open_ = false;
  long frames_ = 0;  // frames finished
  unsigned char magic_[4];
  std::size_t magic_size_ = 0;
  const char* failure_ = "";
  char reason_[128];
};

}  // namespace

std::unique_ptr<byte_source> make_lz4_source(byte_source& compressed) {
  return std::make_unique<lz4_source>(compressed);
}

}  // namespace hueprep
