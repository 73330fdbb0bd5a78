#pragma once
#include <memory>

#include "hueprep/source/byte_source.h"
#include "hueprep/source/compression.h"
#include "hueprep/source/descriptor_source.h"
#include "hueprep/source/text_check.h"
#include "hueprep/source/threaded_source.h"

namespace hueprep {

// The text of a catalogue file: the file's bytes, or, when its first bytes
// are those of a gzip, bzip2, xz, zstd or lz4 stream, its decompressed
// bytes, decompressed on a second thread when the process may use a second
// CPU. Either way, text that begins as no catalogue can (an archive, binary
// data) fails to read.
class catalogue_text {
 public:
  // `from_start`: reads the file from its first byte at a position of its
  // own (pread), whatever the descriptor's offset, so that several readings
  // of one file may share its descriptor; a regular file's only.
  // `second_thread`: a compressed file may be decompressed on a thread of
  // its own.
  explicit catalogue_text(int fd, bool from_start = false, bool second_thread = true)
      : file_(fd), from_start_(from_start), second_thread_(second_thread) {}

  // Looks at the first bytes and sets up the decompression. False when the
  // file cannot be read (failure() tells why).
  bool open();

  byte_source& text() { return *text_; }

  // Gathers and checks the text's first bytes, which tell its format: false
  // when they cannot be read or are refused (text().failure() tells why).
  // Binary data passes, or is refused, as `binary` says (see text_check).
  bool take_head(binary_format binary) { return checked_->take_head(binary); }
  std::string_view head() const { return checked_->head(); }
  bool head_is_all() const { return checked_->head_is_all(); }
  // Reads more of the text into the head (text_check::take_more).
  bool take_more() { return checked_->take_more(); }
  const char* failure() const { return file_.failure(); }
  compression format() const { return format_; }

  // Whether the text failed to read as binary data (see text_check).
  bool found_binary() const { return checked_ && checked_->found_binary(); }

  // Reads what is left of a compressed stream, which checks it: false, with
  // the stream's own failure() in text().failure(), when it is broken.
  bool rest_decompresses();

  // Bytes taken from the file so far (compressed bytes, for a compressed one).
  std::uint64_t file_bytes() const { return file_.bytes_read(); }

 private:
  descriptor_source file_;
  bool from_start_;
  bool second_thread_;
  compression format_ = compression::none;
  std::unique_ptr<byte_source> decompressor_;
  std::unique_ptr<threaded_source> ahead_;
  std::unique_ptr<text_check> checked_;
  byte_source* text_ = &file_;
};

}  // namespace hueprep
