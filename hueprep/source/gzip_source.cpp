// gzip through ISA-L's inflate, several times faster than zlib's on x86-64.
// A file may hold several members one after another (pigz, bgzip); each is
// checked against its CRC-32 and length, and its header against the header
// CRC it may carry. The member headers are read here, a byte at a time,
// because ISA-L's own header reading goes wrong when a header arrives split
// over several reads, as it may from a pipe.
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <cstring>

#include "hueprep/source/compressed_input.h"
#include "hueprep/source/decompressors.h"

namespace hueprep {
namespace {

// Reads a member header (RFC 1952) as its bytes come, however they are split.
struct header_reader {
  enum step { fixed, extra_length, extra, name, comment, header_crc, done };
  step state = fixed;
  unsigned flags = 0;
  std::size_t left = 10;  // bytes of the current step, where counted
  std::size_t extra_size = 0;
  std::uint32_t crc = 0;         // CRC-32 of the header bytes before its CRC
  std::uint32_t stored_crc = 0;  // the header CRC's two bytes, little-endian
  bool crc_wrong = false;
  bool no_magic = false;  // the bytes do not begin with gzip's ID1 ID2

  // Consumes header bytes from [next, next + available); false on a header
  // that is not gzip's (no_magic: not even its first two bytes), or
  // (crc_wrong) one that fails its CRC.
  bool take(unsigned char*& next, std::size_t& available) {
    while (available > 0 && state != done) {
      const unsigned char byte = *next++;
      --available;
      if (state != header_crc) crc = crc32_gzip_refl(crc, &byte, 1);
      switch (state) {
        case fixed:
          no_magic = (left == 10 && byte != 0x1f) || (left == 9 && byte != 0x8b);
          if (no_magic || (left == 8 && byte != 8)) return false;
          if (left == 7) {
            if (byte & 0xe0) return false;  // reserved flags
            flags = byte;
          }
          if (--left == 0) advance(extra_length);
          break;
        case extra_length:  // two bytes, little-endian
          if (left == 2) {
            extra_size = byte;
            left = 1;
          } else {
            left = extra_size | std::size_t{byte} << 8;
            state = extra;
            if (left == 0) advance(name);
          }
          break;
        case extra:
          if (--left == 0) advance(name);
          break;
        case name:
          if (byte == 0) advance(comment);
          break;
        case comment:
          if (byte == 0) advance(header_crc);
          break;
        case header_crc:  // the low 16 bits of the CRC-32 of the bytes before
          stored_crc |= std::uint32_t{byte} << (left == 2 ? 0 : 8);
          if (--left == 0) {
            crc_wrong = stored_crc != (crc & 0xffff);
            if (crc_wrong) return false;
            advance(done);
          }
          break;
        case done:
          break;
      }
    }
    return true;
  }

  // Moves to step `to`, or past it when the flags say it is absent.
  void advance(step to) {
    constexpr unsigned fextra = 4, fname = 8, fcomment = 16, fhcrc = 2;
    state = to;
    if (state == extra_length && !(flags & fextra)) state = name;
    if (state == name && !(flags & fname)) state = comment;
    if (state == comment && !(flags & fcomment)) state = header_crc;
    if (state == header_crc && !(flags & fhcrc)) state = done;
    left = state == extra_length || state == header_crc ? 2 : 0;
  }
};

class gzip_source final : public byte_source {
 public:
  explicit gzip_source(byte_source& compressed) : in_(compressed), state_(new inflate_state) {
    start_member();
  }

  std::ptrdiff_t read(char* out, std::size_t size) override {
    if (size > UINT32_MAX) size = UINT32_MAX;
    for (;;) {
      if (state_->block_state == ISAL_BLOCK_FINISH) {
        // A member ended: the data ends here, or another member follows.
        if (!in_.refill()) return fail(in_.failure());
        if (in_.at_end()) return 0;
        if (in_.next[0] == 0) return skip_zero_padding();
        if (in_.next[0] != 0x1f) return fail("text after the end of the gzip data");
        start_member();
      }
      if (!in_.refill()) return fail(in_.failure());
      if (in_.at_end()) return fail("unexpected end of gzip data");
      if (header_.state != header_reader::done) {
        if (!header_.take(in_.next, in_.available))
          // Only a member after the first can lack the magic number, which
          // told the format: what follows the data is no member.
          return fail(header_.no_magic    ? "text after the end of the gzip data"
                      : header_.crc_wrong ? "gzip header fails its check (CRC)"
                                          : "invalid gzip header");
        continue;
      }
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
  const char* notice() const override { return notice_; }

 private:
  void start_member() {
    isal_inflate_init(state_.get());
    // Raw deflate data, then the CRC-32 and length, which ISA-L checks.
    state_->crc_flag = ISAL_GZIP_NO_HDR_VER;
    header_ = {};
  }

  // Zero bytes after the last member, as tape and archive blocks leave
  // them: read, as gzip -d reads them, with a notice; anything after them
  // is text after the end.
  std::ptrdiff_t skip_zero_padding() {
    for (;;) {
      if (!in_.refill()) return fail(in_.failure());
      if (in_.at_end()) {
        notice_ = "zero bytes after the end of the gzip data, ignored";
        return 0;
      }
      for (; in_.available > 0; ++in_.next, --in_.available)
        if (*in_.next != 0) return fail("text after the end of the gzip data");
    }
  }

  std::ptrdiff_t fail(const char* why) {
    failure_ = why;
    return -1;
  }

  static const char* reason(int status) {
    switch (status) {
      case ISAL_INCORRECT_CHECKSUM:
        return "gzip data fails its check (CRC or length)";
      case ISAL_INVALID_WRAPPER:
        return "invalid gzip header";
      case ISAL_UNSUPPORTED_METHOD:
        return "unsupported gzip compression method";
      default:
        return "invalid gzip data";
    }
  }

  compressed_input in_;
  header_reader header_;
  std::unique_ptr<inflate_state> state_;  // about 40 KB
  const char* failure_ = "";
  const char* notice_ = nullptr;
};

}  // namespace

std::unique_ptr<byte_source> make_gzip_source(byte_source& compressed) {
  return std::make_unique<gzip_source>(compressed);
}

}  // namespace hueprep
