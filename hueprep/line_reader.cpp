/*
 * Settles what the inline next() cannot find in the buffer: a line cut off at the buffer's end, an
 * over-long line, the end of input and a failed read. next_slow() looks for a line end, calls
 * fill() for one more read and looks again. It ignores fill()'s result because the outcome also
 * shows in end_, eof_ and failed_.
 */
#include "hueprep/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hueprep/progress.h"

namespace hueprep {

bool line_reader::fill() {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_ + end_, capacity - end_);
    if (n > 0) {
      end_ += static_cast<std::size_t>(n);
      bytes_read_ += static_cast<std::size_t>(n);
      if (observer_ != nullptr) observer_->update(bytes_read_);
      return true;
    }
    if (n == 0) {
      eof_ = true;
      return true;
    }
    if (errno != EINTR) {
      error_ = errno;
      failed_ = true;
      return false;
    }
  }
}

line_status line_reader::next_slow(std::string_view& line) {
  for (;;) {
    // Failure lasts: once set, later calls stop here too, and a partial line still buffered is not
    // handed out.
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
      line = std::string_view(first, static_cast<std::size_t>(newline - first));
      begin_ = static_cast<std::size_t>(newline - buffer_) + 1;
      return line_status::ok;
    }
    if (eof_) {
      if (begin_ == end_) return line_status::end;
      line = std::string_view(first, end_ - begin_);
      begin_ = end_;
      return line_status::ok;
    }
    // Keep the partial line and read more behind it.
    if (begin_ != 0) {
      std::memmove(buffer_, first, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    // This must come before fill(): with no room left, read() would be asked for 0 bytes, and its
    // 0 would pass for the end of input. A line of exactly `capacity` bytes also lands here, and
    // skipping then drops only its line end.
    if (end_ == capacity) {
      line = std::string_view(buffer_, end_);
      begin_ = end_;
      skipping_ = true;
      return line_status::ok;
    }
    fill();
  }
}

}  // namespace hueprep
