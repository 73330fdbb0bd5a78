#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "hueprep/source/byte_source.h"

namespace hueprep {

enum class line_status { ok, end, failed };

// Splits a byte source into lines through one fixed buffer: no per-line
// allocation or copy, whatever the line lengths. A line longer than the
// buffer is handed out as its first `capacity` bytes, marked cut(); the rest
// is skipped, unless the reader asks for it with rest(). A last line without
// a line end is a line. The line end is the line feed alone; a CR before it
// stays part of the line.
class line_reader {
 public:
  // Reads through `buffer`, of `capacity` bytes, owned by the caller.
  line_reader(byte_source& source, char* buffer, std::size_t capacity,
              fill_callback on_fill = nullptr, void* context = nullptr)
      : source_(source),
        on_fill_(on_fill),
        context_(context),
        buffer_(buffer),
        capacity_(capacity) {}
  line_reader(const line_reader&) = delete;
  line_reader& operator=(const line_reader&) = delete;

  // The next line without its line end; valid until the next call.
  line_status next(std::string_view& line) {
    // The common case, a whole line in the buffer, inline.
    if (!skipping_ && !failed_) {
      const char* first = buffer_ + begin_;
      if (const auto* newline = static_cast<const char*>(std::memchr(first, '\n', end_ - begin_))) {
        line_start_ = position();
        line = std::string_view(first, static_cast<std::size_t>(newline - first));
        begin_ = static_cast<std::size_t>(newline - buffer_) + 1;
        return line_status::ok;
      }
    }
    return next_slow(line);
  }

  // Whether the line next() last handed out filled the buffer before its
  // line end was seen: it is the line's first `capacity` bytes, and the next
  // call of next() skips the rest of it.
  bool cut() const { return skipping_; }

  enum class rest_status { whole, too_long, failed };
  // Appends the rest of the cut line to `line`, which holds a copy of the
  // part handed out, so that it holds the whole line: `whole`. When the line
  // would hold more than `most` bytes: `too_long`, `line` holding as much of
  // it as was gathered, and the rest is skipped as ever.
  rest_status rest(std::string& line, std::size_t most);

  // Why reading failed, once next() (or rest()) has said so.
  const char* failure() const { return source_.failure(); }

  // Bytes taken from the source so far.
  std::size_t bytes_read() const { return bytes_read_; }

  // The offset in the source of the first byte not yet handed out: where
  // the next line starts (inside a cut line, past what was handed out).
  std::uint64_t position() const { return start_ + bytes_read_ - (end_ - begin_); }

  // The offset in the source where the line next() last handed out starts.
  std::uint64_t line_start() const { return line_start_; }

  // Goes on from `offset` of the source, forgetting what the buffer holds:
  // false when the source cannot seek there (failure() tells why).
  bool restart_at(std::uint64_t offset);

 private:
  line_status next_slow(std::string_view& line);
  bool fill();

  byte_source& source_;
  fill_callback on_fill_;
  void* context_;
  std::size_t begin_ = 0;  // first byte not yet handed out
  std::size_t end_ = 0;    // end of the bytes in the buffer
  std::size_t bytes_read_ = 0;
  std::uint64_t start_ = 0;       // the offset the reading last started from
  std::uint64_t line_start_ = 0;  // where the line last handed out starts
  bool eof_ = false;
  bool failed_ = false;
  bool skipping_ = false;  // inside an over-long line already handed out
  char* buffer_;
  std::size_t capacity_;
};

}  // namespace hueprep
