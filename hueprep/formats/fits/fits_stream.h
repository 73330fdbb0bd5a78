#pragma once
// The bytes of a FITS file read front to back through one fixed buffer, as
// its headers and rows need them: in views of a few bytes, or skipped. Reads
// only forward, so compressed files and pipes serve as well as files.
#include <cstddef>
#include <cstdint>

#include "hueprep/source/byte_source.h"

namespace hueprep::fits {

class fits_stream {
 public:
  // Reads through `buffer`, of `capacity` bytes, owned by the caller.
  fits_stream(byte_source& source, char* buffer, std::size_t capacity,
              fill_callback on_fill = nullptr, void* context = nullptr)
      : source_(source),
        buffer_(buffer),
        capacity_(capacity),
        on_fill_(on_fill),
        context_(context) {}

  // The next `size` bytes (at most the buffer's capacity), consumed; valid
  // until the next call. nullptr when the data ends first or reading fails
  // (failed() tells which).
  const char* take(std::size_t size) {
    if (end_ - begin_ < size && !fill(size)) return nullptr;
    const char* p = buffer_ + begin_;
    begin_ += size;
    position_ += size;
    return p;
  }

  // The next `size` bytes (at most the buffer's capacity), not consumed:
  // the next take starts with them. nullptr as take's.
  const char* peek(std::size_t size) {
    if (end_ - begin_ < size && !fill(size)) return nullptr;
    return buffer_ + begin_;
  }

  // Skips `size` bytes; false when the data ends first or reading fails.
  // With `seeking`, a skip past the bytes held seeks the source when it can
  // (a stream that started at the data's offset 0), and then cannot tell
  // whether the data goes that far: the next take does.
  bool skip(std::uint64_t size, bool seeking = false);

  std::size_t capacity() const { return capacity_; }
  bool failed() const { return failed_; }
  const char* failure() const { return source_.failure(); }
  std::uint64_t position() const { return position_; }  // bytes consumed

 private:
  bool fill(std::size_t size);

  byte_source& source_;
  char* buffer_;
  std::size_t capacity_;
  fill_callback on_fill_;
  void* context_;
  std::size_t begin_ = 0, end_ = 0;
  std::uint64_t position_ = 0, bytes_read_ = 0;
  bool failed_ = false;
};

}  // namespace hueprep::fits
