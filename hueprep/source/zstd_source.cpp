// zstd through libzstd. A file may hold several frames, skippable ones
// included; the window a frame declares is allowed up to max_window. A
// frame that declares its content's size must hold that many bytes: libzstd
// checks it only where a whole frame arrives at once, so it is checked here
// too, however the bytes arrive.
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hueprep/source/compressed_input.h"
#include "hueprep/source/compression.h"
#include "hueprep/source/decompressors.h"

namespace hueprep {
namespace {

constexpr int max_window_log = 30;
static_assert(std::uint64_t{1} << max_window_log == max_window);

class zstd_source final : public byte_source {
 public:
  explicit zstd_source(byte_source& compressed) : in_(compressed), stream_(ZSTD_createDStream()) {
    if (stream_ != nullptr) ZSTD_DCtx_setParameter(stream_, ZSTD_d_windowLogMax, max_window_log);
  }
  ~zstd_source() override { ZSTD_freeDStream(stream_); }

  std::ptrdiff_t read(char* out, std::size_t size) override {
    if (stream_ == nullptr) return fail("out of memory for zstd");
    for (;;) {
      if (!in_.refill()) return fail(in_.failure());
      if (in_.at_end()) {
        // The end of the data must fall between frames.
        if (frame_open_) return fail("unexpected end of zstd data");
        return 0;
      }
      // libzstd would take the frames of its legacy formats too, but only
      // when whole ones arrive at once: a frame is one of today's, or a
      // skippable one, as its first bytes tell.
      if (!header_read_ && header_size_ < 4 && !frame_magic())
        return fail("text after the end of the zstd data");
      ZSTD_inBuffer input = {in_.next, in_.available, 0};
      ZSTD_outBuffer output = {out, size, 0};
      const std::size_t hint = ZSTD_decompressStream(stream_, &output, &input);
      if (ZSTD_isError(hint)) return fail(reason(hint));
      // One call decodes within one frame: it returns at the frame's end.
      take_header(in_.next, input.pos);
      in_.next += input.pos;
      in_.available -= input.pos;
      frame_bytes_ += output.pos;
      frame_open_ = hint != 0;
      // A frame's header is read by its end, or once it could hold the
      // longest header.
      if (!header_read_ && (!frame_open_ || header_size_ == sizeof header_))
        return fail(invalid(ZSTD_error_frameParameter_unsupported));
      if (!frame_open_) {
        if (content_size_ != ZSTD_CONTENTSIZE_UNKNOWN && frame_bytes_ != content_size_)
          return fail(invalid(ZSTD_error_corruption_detected));
        header_read_ = false, header_size_ = 0, content_size_ = ZSTD_CONTENTSIZE_UNKNOWN;
        frame_bytes_ = 0;
      }
      if (output.pos > 0) return static_cast<std::ptrdiff_t>(output.pos);
    }
  }

  const char* failure() const override { return failure_; }

 private:
  const char* reason(std::size_t code) {
    switch (ZSTD_getErrorCode(code)) {
      case ZSTD_error_frameParameter_windowTooLarge:
        return "the zstd data needs a window of more than 1 GiB";
      case ZSTD_error_prefix_unknown:
        return "text after the end of the zstd data";
      case ZSTD_error_memory_allocation:
        return "out of memory for zstd";
      case ZSTD_error_checksum_wrong:
        return "zstd data fails its checksum";
      default:
        std::snprintf(reason_, sizeof reason_, "invalid zstd data (%s)", ZSTD_getErrorName(code));
        return reason_;
    }
  }

  // Whether the frame's first bytes so far, those kept and those to come,
  // begin zstd's magic number or a skippable frame's (0x184D2A50 to 5F).
  bool frame_magic() const {
    unsigned char magic[4];
    std::memcpy(magic, header_, header_size_);
    const std::size_t n = std::min(sizeof magic - header_size_, in_.available);
    std::memcpy(magic + header_size_, in_.next, n);
    const std::size_t known = header_size_ + n;
    const unsigned char zstd[4] = {0x28, 0xB5, 0x2F, 0xFD}, skippable[4] = {0x50, 0x2A, 0x4D, 0x18};
    if (std::memcmp(magic, zstd, known) == 0) return true;
    return (known == 0 || (magic[0] & 0xF0) == 0x50) &&
           std::memcmp(magic + 1, skippable + 1, known > 1 ? known - 1 : 0) == 0;
  }

  // Keeps the first bytes of a frame until its header can be read, which
  // tells the size of its content, if it declares one (0 for a skippable
  // frame). It cannot be read while too few bytes are in, or when it is
  // wrong: libzstd takes some wrong headers when they arrive in pieces.
  void take_header(const unsigned char* bytes, std::size_t size) {
    if (header_read_) return;
    const std::size_t n = std::min(size, sizeof header_ - header_size_);
    std::memcpy(header_ + header_size_, bytes, n);
    header_size_ += n;
    const unsigned long long declared = ZSTD_getFrameContentSize(header_, header_size_);
    if (declared == ZSTD_CONTENTSIZE_ERROR) return;
    header_read_ = true;
    content_size_ = declared;
  }

  const char* invalid(ZSTD_ErrorCode code) {
    std::snprintf(reason_, sizeof reason_, "invalid zstd data (%s)", ZSTD_getErrorString(code));
    return reason_;
  }

  std::ptrdiff_t fail(const char* why) {
    failure_ = why;
    return -1;
  }

  compressed_input in_;
  ZSTD_DStream* stream_;
  bool frame_open_ = false;
  unsigned char header_[18];     // the frame's first bytes, its header's most
  std::size_t header_size_ = 0;  // of them kept
  bool header_read_ = false;
  unsigned long long content_size_ = ZSTD_CONTENTSIZE_UNKNOWN;
  std::uint64_t frame_bytes_ = 0;  // decoded of the frame so far
  const char* failure_ = "";
  char reason_[128];
};

}  // namespace

std::unique_ptr<byte_source> make_zstd_source(byte_source& compressed) {
  return std::make_unique<zstd_source>(compressed);
}

}  // namespace hueprep
