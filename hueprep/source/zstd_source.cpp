// zstd through libzstd. A file may hold several frames, skippable ones
// included; the window a frame declares is allowed up to max_window. What
// libzstd checks only of frames that arrive whole is checked beside it
// (zstd_frames.h).
#include <zstd.h>
#include <zstd_errors.h>

#include <cstdio>

#include "hueprep/source/compressed_input.h"
#include "hueprep/source/compression.h"
#include "hueprep/source/decompressors.h"
#include "hueprep/source/zstd_frames.h"

namespace hueprep {
namespace {

// libzstd takes its window limit as a power of two: 2^30 bytes is 1 GiB.
constexpr int max_window_log = 30;
static_assert(std::uint64_t{1} << max_window_log == max_window);

class zstd_source final : public byte_source {
 public:
  explicit zstd_source(byte_source& compressed) : in_(compressed), stream_(ZSTD_createDStream()) {
    // Without this, libzstd refuses windows above its own lower default.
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
      // A frame of a legacy format is refused before libzstd sees it.
      if (!frames_.magic_begins(in_.next, in_.available))
        return fail("text after the end of the zstd data");
      ZSTD_inBuffer input = {in_.next, in_.available, 0};
      ZSTD_outBuffer output = {out, size, 0};
      const std::size_t hint = ZSTD_decompressStream(stream_, &output, &input);
      if (ZSTD_isError(hint)) return fail(reason(hint));
      // One call decodes within one frame: it returns at the frame's end.
      ZSTD_ErrorCode fault = frames_.take(in_.next, input.pos, output.pos);
      in_.next += input.pos;
      in_.available -= input.pos;
      frame_open_ = hint != 0;
      if (fault == ZSTD_error_no_error && !frame_open_) fault = frames_.end();
      if (fault != ZSTD_error_no_error) return fail(invalid(fault));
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
        // The message is kept in the object because failure() hands out the pointer after this
        // call has returned.
        std::snprintf(reason_, sizeof reason_, "invalid zstd data (%s)", ZSTD_getErrorName(code));
        return reason_;
    }
  }

  const char* invalid(ZSTD_ErrorCode code) {
    std::snprintf(reason_, sizeof reason_, "invalid zstd data (%s)", ZSTD_getErrorString(code));
    return reason_;
  }

  // Keeps the pointer, not a copy, so `why` must outlive the call.
  std::ptrdiff_t fail(const char* why) {
    failure_ = why;
    return -1;
  }

  compressed_input in_;
  ZSTD_DStream* stream_;
  bool frame_open_ = false;
  zstd_frames frames_;
  const char* failure_ = "";
  char reason_[128];
};

}  // namespace

std::unique_ptr<byte_source> make_zstd_source(byte_source& compressed) {
  return std::make_unique<zstd_source>(compressed);
}

}  // namespace hueprep
