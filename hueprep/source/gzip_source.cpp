// gzip through ISA-L's inflate, several times faster than zlib's on x86-64.
// A file may hold several members one after another (pigz, bgzip); each is
// checked against its CRC-32 and length.
#include <isa-l/igzip_lib.h>

#include <cstring>

#include "hueprep/source/compressed_input.h"
#include "hueprep/source/decompressors.h"

namespace hueprep {
namespace {

class gzip_source final : public byte_source {
 public:
  explicit gzip_source(byte_source& compressed) : in_(compressed), state_(new inflate_state) { start_member(); }

  std::ptrdiff_t read(char* out, std::size_t size) override {
    if (size > UINT32_MAX) size = UINT32_MAX;
    for (;;) {
      if (state_->block_state == ISAL_BLOCK_FINISH) {
        // A member ended: the data ends here, or another member follows.
        if (!in_.refill()) return fail(in_.failure());
        if (in_.at_end()) return 0;
        if (in_.next[0] != 0x1f) return fail("text after the end of the gzip data");
        start_member();
      }
      if (!in_.refill()) return fail(in_.failure());
      if (in_.at_end()) return fail("unexpected end of gzip data");
      state_->next_in = in_.next;
      state_->avail_in = static_cast<std::uint32_t>(in_.available);
      state_->next_out = reinterpret_cast<std::uint8_t*>(out);
      state_->avail_out = static_cast<std::uint32_t>(size);
      const int status = isal_inflate(state_.get());
      in_.next = state_->next_in;
      in_.available = state_->avail_in;
      if (status != ISAL_DECOMP_OK) return fail(reason(status));
      const std::size_t produced = size - state_->avail_out;
      if (produced > 0) return static_cast<std::ptrdiff_t>(produced);
    }
  }

  const char* failure() const override { return failure_; }

 private:
  void start_member() {
    isal_inflate_init(state_.get());
    state_->crc_flag = ISAL_GZIP;
  }

  std::ptrdiff_t fail(const char* why) {
    failure_ = why;
    return -1;
  }

  static const char* reason(int status) {
    switch (status) {
      case ISAL_INCORRECT_CHECKSUM: return "gzip data fails its check (CRC or length)";
      case ISAL_INVALID_WRAPPER: return "invalid gzip header";
      case ISAL_UNSUPPORTED_METHOD: return "unsupported gzip compression method";
      default: return "invalid gzip data";
    }
  }

  compressed_input in_;
  std::unique_ptr<inflate_state> state_;  // about 40 KB
  const char* failure_ = "";
};

}  // namespace

std::unique_ptr<byte_source> make_gzip_source(byte_source& compressed) {
  return std::make_unique<gzip_source>(compressed);
}

}  // namespace hueprep
