// bzip2 through libbz2. A file may hold several streams one after another
// (pbzip2, or files joined with cat); each is checked against its CRCs.
#include <bzlib.h>

#include <climits>
#include <cstring>

#include "hueprep/source/compressed_input.h"
#include "hueprep/source/decompressors.h"

namespace hueprep {
namespace {

class bzip2_source final : public byte_source {
 public:
  explicit bzip2_source(byte_source& compressed) : in_(compressed) { start_stream(); }
  ~bzip2_source() override {
    if (open_) BZ2_bzDecompressEnd(&stream_);
  }

  std::ptrdiff_t read(char* out, std::size_t size) override {
    if (size > UINT_MAX) size = UINT_MAX;
    for (;;) {
      if (!in_.refill()) return fail(in_.failure());
      if (!open_) {
        // A stream ended: the data ends here, or another stream follows.
        if (in_.at_end()) return 0;
        if (in_.next[0] != 'B') return fail("text after the end of the bzip2 data");
        if (!start_stream()) return fail("out of memory for bzip2");
        later_stream_ = true;
      }
      if (in_.at_end()) return fail("unexpected end of bzip2 data");
      stream_.next_in = reinterpret_cast<char*>(in_.next);
      stream_.avail_in = static_cast<unsigned>(in_.available);
      stream_.next_out = out;
      stream_.avail_out = static_cast<unsigned>(size);
      const int status = BZ2_bzDecompress(&stream_);
      in_.next = reinterpret_cast<unsigned char*>(stream_.next_in);
      in_.available = stream_.avail_in;
      if (status == BZ_STREAM_END) {
        BZ2_bzDecompressEnd(&stream_);
        open_ = false;
      } else if (status == BZ_DATA_ERROR_MAGIC && later_stream_) {
        // The first stream's magic number told the format: what follows
        // the data is no stream ("BZh" and the block size).
        return fail("text after the end of the bzip2 data");
      } else if (status != BZ_OK) {
        return fail(status == BZ_MEM_ERROR ? "out of memory for bzip2" : "invalid bzip2 data");
      }
      const std::size_t produced = size - stream_.avail_out;
      if (produced > 0) return static_cast<std::ptrdiff_t>(produced);
    }
  }

  const char* failure() const override { return failure_; }

 private:
  bool start_stream() {
    // Null allocator fields make libbz2 use malloc and free.
    std::memset(&stream_, 0, sizeof stream_);
    open_ = BZ2_bzDecompressInit(&stream_, 0, 0) == BZ_OK;
    return open_;
  }

  std::ptrdiff_t fail(const char* why) {
    failure_ = why;
    return -1;
  }

  compressed_input in_;
  bz_stream stream_;
  bool open_ = false;
  bool later_stream_ = false;  // a stream after the first has begun
  const char* failure_ = "";
};

}  // namespace

std::unique_ptr<byte_source> make_bzip2_source(byte_source& compressed) {
  return std::make_unique<bzip2_source>(compressed);
}

}  // namespace hueprep
