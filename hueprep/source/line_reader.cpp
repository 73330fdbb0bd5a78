/*
 * Hands out lines as views into a fixed buffer, and reads from the source only when that buffer
 * holds no complete line. begin_ and end_ bound the bytes still to hand out, and fill() appends
 * behind end_. A line that fills the buffer sets skipping_; after that either next_slow() drops
 * its remainder or rest() gathers it.
 */
#include "hueprep/source/line_reader.h"

#include <cstring>

namespace hueprep {

bool line_reader::fill() {
  // A read of 0 bytes is taken as the end of the data, so callers must leave room behind end_.
  const std::ptrdiff_t n = source_.read(buffer_ + end_, capacity_ - end_);
  if (n < 0) {
    failed_ = true;
    return false;
  }
  if (n == 0) {
    eof_ = true;
    return true;
  }
  end_ += static_cast<std::size_t>(n);
  bytes_read_ += static_cast<std::size_t>(n);
  if (on_fill_ != nullptr) on_fill_(context_, bytes_read_);
  return true;
}

bool line_reader::restart_at(std::uint64_t offset) {
  if (!source_.seek(offset)) {
    failed_ = true;
    return false;
  }
  start_ = offset;
  // With these at zero, position() equals `offset` again.
  begin_ = end_ = bytes_read_ = 0;
  eof_ = skipping_ = false;
  return true;
}

line_status line_reader::next_slow(std::string_view& line) {
  for (;;) {
    if (failed_) return line_status::failed;
    const char* first = buffer_ + begin_;
    const auto* newline = static_cast<const char*>(std::memchr(first, '\n', end_ - begin_));
    if (skipping_) {
      if (newline != nullptr) {
        begin_ = static_cast<std::size_t>(newline - buffer_) + 1;
        skipping_ = false;
        continue;
      }
      begin_ = end_ = 0;
      if (eof_) return line_status::end;
      fill();
      continue;
    }
    if (newline != nullptr) {
      line_start_ = position();
      line = std::string_view(first, static_cast<std::size_t>(newline - first));
      begin_ = static_cast<std::size_t>(newline - buffer_) + 1;
      return line_status::ok;
    }
    if (eof_) {
      if (begin_ == end_) return line_status::end;
      line_start_ = position();
      line = std::string_view(first, end_ - begin_);
      begin_ = end_;
      return line_status::ok;
    }
    // Keep the partial line and read more behind it.
    if (begin_ != 0) {
      // With capacity 8 and "ab\ncdef" held, begin_ is 3 after "ab": "cdef" moves to the front,
      // end_ becomes 4 and 4 bytes are free.
      std::memmove(buffer_, first, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    // A line of exactly `capacity` bytes counts as cut too, since its line feed is not yet read;
    // rest() then appends nothing.
    if (end_ == capacity_) {
      line_start_ = position();
      line = std::string_view(buffer_, end_);
      begin_ = end_;
      skipping_ = true;
      return line_status::ok;
    }
    fill();
  }
}

line_reader::rest_status line_reader::rest(std::string& line, std::size_t most) {
  while (skipping_) {
    if (failed_) return rest_status::failed;
    const char* first = buffer_ + begin_;
    const std::size_t held = end_ - begin_;
    const auto* newline = static_cast<const char*>(std::memchr(first, '\n', held));
    const std::size_t part = newline != nullptr ? static_cast<std::size_t>(newline - first) : held;
    // Nothing is consumed here and skipping_ stays set, so next() still skips from begin_.
    if (line.size() + part > most) return rest_status::too_long;
    line.append(first, part);
    if (newline != nullptr) {
      begin_ = static_cast<std::size_t>(newline - buffer_) + 1;
      skipping_ = false;
      break;
    }
    begin_ = end_ = 0;
    if (eof_) {
      skipping_ = false;
      break;
    }
    fill();
  }
  return rest_status::whole;
}

}  // namespace hueprep
