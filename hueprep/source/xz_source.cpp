// xz through liblzma. Concatenated streams and stream padding are part of
// the format; the dictionary a stream asks for is allowed up to max_window.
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
  explicit xz_source(byte_source& compressed) : in_(compressed) {
    ready_ = lzma_stream_decoder(&stream_, dictionary_limit, LZMA_CONCATENATED) == LZMA_OK;
  }
  ~xz_source() override { lzma_end(&stream_); }

  std::ptrdiff_t read(char* out, std::size_t size) override {
    if (!ready_) return fail("out of memory for xz");
    if (finished_) return 0;
    for (;;) {
      if (!in_.refill()) return fail(in_.failure());
      stream_.next_in = in_.next;
      stream_.avail_in = in_.available;
      stream_.next_out = reinterpret_cast<std::uint8_t*>(out);
      stream_.avail_out = size;
      const lzma_ret status = lzma_code(&stream_, in_.at_end() ? LZMA_FINISH : LZMA_RUN);
      in_.next = const_cast<unsigned char*>(stream_.next_in);
      in_.available = stream_.avail_in;
      const std::size_t produced = size - stream_.avail_out;
      if (status == LZMA_STREAM_END) {
        finished_ = true;
        return static_cast<std::ptrdiff_t>(produced);
      }
      if (status != LZMA_OK) return fail(reason(status));
      if (produced > 0) return static_cast<std::ptrdiff_t>(produced);
    }
  }

  const char* failure() const override { return failure_; }

 private:
  static const char* reason(lzma_ret status) {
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
        return "text after the end of the xz data";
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
  bool finished_ = false;
  const char* failure_ = "";
};

}  // namespace

std::unique_ptr<byte_source> make_xz_source(byte_source& compressed) {
  return std::make_unique<xz_source>(compressed);
}

}  // namespace hueprep
