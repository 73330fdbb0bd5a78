// xz through liblzma. A file may hold several streams one after another,
// with stream padding (zero bytes, in fours) between and after them; the
// streams are taken one at a time here, rather than by liblzma's
// concatenated mode, so that anything else after a stream is reported as
// what it is. The dictionary a stream asks for is allowed up to max_window.
#include <lzma.h>

#include "hueprep/source/compressed_input.h"
#include "hueprep/source/compression.h"
#include "hueprep/source/decompressors.h"

namespace hueprep {
namespace {

// liblzma's limit is on all the memory a stream needs: its dictionary and
// some tens of kilobytes of decoder state. A dictionary of max_window
// passes; the next size LZMA2 can declare, 1.5 times larger, does not.
constexpr std::uint64_t dictionary_limit = max_window + (std::uint64_t{1} << 20);

class xz_source final : public byte_source {
 public:
  explicit xz_source(byte_source& compressed) : in_(compressed) { start_stream(); }
  ~xz_source() override { lzma_end(&stream_); }

  std::ptrdiff_t read(char* out, std::size_t size) override {
    for (;;) {
      if (!in_.refill()) return fail(in_.failure());
      if (between_) {
        // Stream padding, the data's end, or the next stream.
        while (in_.available > 0 && *in_.next == 0) {
          ++in_.next;
          --in_.available;
          ++padding_;
        }
        if (in_.available == 0 && !in_.at_end()) continue;
        if (padding_ % 4 != 0) return fail("invalid xz data (stream padding)");
        if (in_.at_end()) return 0;
        if (*in_.next != 0xfd) return fail("text after the end of the xz data");
        if (!start_stream()) return fail("out of memory for xz");
        later_stream_ = true;
      }
      if (!ready_) return fail("out of memory for xz");
      stream_.next_in = in_.next;
      stream_.avail_in = in_.available;
      stream_.next_out = reinterpret_cast<std::uint8_t*>(out);
      stream_.avail_out = size;
      const lzma_ret status = lzma_code(&stream_, in_.at_end() ? LZMA_FINISH : LZMA_RUN);
      in_.next = const_cast<unsigned char*>(stream_.next_in);
      in_.available = stream_.avail_in;
      const std::size_t produced = size - stream_.avail_out;
      if (status == LZMA_STREAM_END) {
        between_ = true;
        padding_ = 0;
      } else if (status != LZMA_OK) {
        return fail(reason(status));
      }
      if (produced > 0) return static_cast<std::ptrdiff_t>(produced);
    }
  }

  const char* failure() const override { return failure_; }

 private:
  bool start_stream() {
    lzma_end(&stream_);
    stream_ = LZMA_STREAM_INIT;
    ready_ = lzma_stream_decoder(&stream_, dictionary_limit, 0) == LZMA_OK;
    between_ = false;
    return ready_;
  }

  const char* reason(lzma_ret status) const {
    switch (status) {
      case LZMA_BUF_ERROR:
        return "unexpected end of xz data";
      case LZMA_MEMLIMIT_ERROR:
        return "the xz data needs a dictionary of more than 1 GiB";
      case LZMA_MEM_ERROR:
        return "out of memory for xz";
      case LZMA_OPTIONS_ERROR:
        return "unsupported xz options";
      case LZMA_FORMAT_ERROR:
        // The first stream's magic number was seen already.
        return later_stream_ ? "text after the end of the xz data" : "invalid xz header";
      case LZMA_DATA_ERROR:
        return "invalid xz data";
      default:
        return "invalid xz data";
    }
  }

  std::ptrdiff_t fail(const char* why) {
    failure_ = why;
    return -1;
  }

  compressed_input in_;
  lzma_stream stream_ = LZMA_STREAM_INIT;
  bool ready_ = false;
  bool between_ = false;       // a stream has ended, the next not begun
  bool later_stream_ = false;  // a stream after the first has begun
  std::uint64_t padding_ = 0;  // zero bytes since the last stream
  const char* failure_ = "";
};

}  // namespace

std::unique_ptr<byte_source> make_xz_source(byte_source& compressed) {
  return std::make_unique<xz_source>(compressed);
}

}  // namespace hueprep
