/*
 * Keeps a window of bytes read but not yet consumed, from begin_ to end_: fill tops it up, skip
 * drains it or seeks past it, and position_ counts bytes consumed, not bytes read.
 */
#include "hueprep/formats/fits/fits_stream.h"

#include <algorithm>
#include <cstring>

namespace hueprep::fits {

bool fits_stream::fill(std::size_t size) {
  if (size > capacity_) return false;
  // Keep the bytes not yet taken, and read behind them.
  std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  while (end_ < size) {
    const std::ptrdiff_t n = source_.read(buffer_ + end_, capacity_ - end_);
    if (n < 0) failed_ = true;
    if (n <= 0) return false;
    end_ += static_cast<std::size_t>(n);
    bytes_read_ += static_cast<std::uint64_t>(n);
    if (on_fill_ != nullptr) on_fill_(context_, bytes_read_);
  }
  return true;
}

bool fits_stream::skip(std::uint64_t size, bool seeking) {
  // The source already stands past the bytes held, so the seek takes an absolute offset and the
  // window is emptied.
  if (seeking && size > end_ - begin_ && source_.seek(position_ + size)) {
    begin_ = end_ = 0;
    position_ += size;
    return true;
  }
  while (size > 0) {
    // Asks for one byte, but fill reads up to the buffer's room.
    if (begin_ == end_ && !fill(1)) return false;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - begin_));
    begin_ += n;
    position_ += n;
    size -= n;
  }
  return true;
}

}  // namespace hueprep::fits
