#include "hueprep/select/object_ids.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "hueprep/base/write_all.h"

namespace hueprep {
namespace {

// The bytes of `text` with a line end written as "\n" or "\r", and so a
// backslash as "\\": at most twice its size.
char* put_on_one_line(char* out, std::string_view text) {
  for (const char c : text) {
    if (c == '\n' || c == '\r' || c == '\\') {
      *out++ = '\\';
      *out++ = c == '\n' ? 'n' : c == '\r' ? 'r' : '\\';
    } else {
      *out++ = c;
    }
  }
  return out;
}

}  // namespace

std::string_view object_ids::cut(std::string_view id) {
  if (id.size() <= most_id) return id;
  // A cut before a continuation byte (10xxxxxx) goes back to the start of
  // its character: at most three bytes back, to a byte that starts a
  // character of two to four. Anything else is no UTF-8, cut where it is.
  std::size_t at = most_id;
  auto continuation = [&](std::size_t k) {
    return (static_cast<unsigned char>(id[k]) & 0xC0) == 0x80;
  };
  while (at > most_id - 3 && continuation(at)) --at;
  const auto lead = static_cast<unsigned char>(id[at]);
  const bool starts_character = at < most_id && lead >= 0xC2 && lead <= 0xF4;
  return id.substr(0, starts_character ? at : most_id);
}

void object_ids::add(std::int64_t number, std::string_view id, std::string_view catalogue) {
  // A number, a blank, an identifier cut to what a line can hold, a line end.
  id = cut(id);
  if (places_ != nullptr) places_->add(number, id);
  if (fd_ < 0) return;
  constexpr std::size_t most_line = 32 + 2 * most_id;  // besides the catalogue's name
  if (sizeof buffer_ - used_ < most_line && !flush()) return;
  if (!catalogue.empty()) {
    // A name longer than the buffer goes out on its own, a piece at a time.
    if (sizeof buffer_ - used_ < most_line + 2 * catalogue.size() + 1) {
      if (!flush()) return;
      while (2 * catalogue.size() + 1 > sizeof buffer_ - most_line) {
        const std::string_view piece = catalogue.substr(0, (sizeof buffer_ - most_line) / 2);
        used_ = static_cast<std::size_t>(put_on_one_line(buffer_, piece) - buffer_);
        catalogue.remove_prefix(piece.size());
        if (!flush()) return;
      }
    }
    used_ = static_cast<std::size_t>(put_on_one_line(buffer_ + used_, catalogue) - buffer_);
    buffer_[used_++] = ' ';
  }
  char* p = std::to_chars(buffer_ + used_, buffer_ + sizeof buffer_, number).ptr;
  if (!id.empty()) {
    *p++ = ' ';
    p = put_on_one_line(p, id);
  }
  *p++ = '\n';
  used_ = static_cast<std::size_t>(p - buffer_);
}

bool object_ids::flush() {
  if (fd_ < 0) return true;
  if (!failed_ && used_ > 0 && !write_all(fd_, buffer_, used_)) {
    failed_ = true;
    error_ = errno;
  }
  used_ = 0;
  if (failed_) errno = error_;
  return !failed_;
}

}  // namespace hueprep
