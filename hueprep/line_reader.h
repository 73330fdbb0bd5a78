#pragma once
#include <cstddef>
#include <cstring>
#include <string_view>

namespace hueprep {

class progress;

enum class line_status { ok, end, failed };

// Splits a file descriptor into lines through one fixed buffer: no per-line
// allocation or copy, whatever the line lengths. A line longer than the
// buffer is handed out as its first `capacity` bytes and the rest skipped.
// A last line without a line end is a line. Works on pipes: it only reads.
class line_reader {
 public:
  static constexpr std::size_t capacity = 256 * 1024;

  // Reads through `buffer`, of `capacity` bytes, owned by the caller.
  // `observer`, when given, hears of every read with the bytes so far.
  line_reader(int fd, char* buffer, progress* observer = nullptr)
      : fd_(fd), observer_(observer), buffer_(buffer) {}
  line_reader(const line_reader&) = delete;
  line_reader& operator=(const line_reader&) = delete;

  // The next line without its line end; valid until the next call.
  line_status next(std::string_view& line) {
    // The common case, a whole line in the buffer, inline.
    if (!skipping_ && !failed_) {
      const char* first = buffer_ + begin_;
      if (const auto* newline = static_cast<const char*>(std::memchr(first, '\n', end_ - begin_))) {
        line = std::string_view(first, static_cast<std::size_t>(newline - first));
        begin_ = static_cast<std::size_t>(newline - buffer_) + 1;
        return line_status::ok;
      }
    }
    return next_slow(line);
  }

  // The errno of a failed read.
  int error() const { return error_; }

  // Bytes taken from the descriptor so far.
  std::size_t bytes_read() const { return bytes_read_; }

 private:
  line_status next_slow(std::string_view& line);
  bool fill();

  int fd_;
  progress* observer_;
  std::size_t begin_ = 0;  // first byte not yet handed out
  std::size_t end_ = 0;    // end of the bytes in the buffer
  std::size_t bytes_read_ = 0;
  int error_ = 0;
  bool eof_ = false;
  bool failed_ = false;
  bool skipping_ = false;  // inside an over-long line already handed out
  char* buffer_;
};

}  // namespace hueprep
