#include "hueprep/select/object_ids.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "hueprep/base/write_all.h"

namespace hueprep {

void object_ids::add(std::int64_t number, std::string_view id, std::string_view catalogue) {
  // A number, a blank, an identifier cut to what a line can hold, a line end.
  if (id.size() > most_id) id = id.substr(0, most_id);
  if (places_ != nullptr) places_->add(number, id);
  if (fd_ < 0) return;
  if (sizeof buffer_ - used_ < 32 + most_id && !flush()) return;
  if (!catalogue.empty()) {
    // A name longer than the buffer goes out on its own.
    if (sizeof buffer_ - used_ < 32 + most_id + catalogue.size() + 1) {
      if (!flush()) return;
      if (catalogue.size() + 1 > sizeof buffer_ - 32 - most_id) {
        if (!write_all(fd_, catalogue.data(), catalogue.size())) {
          failed_ = true;
          error_ = errno;
          return;
        }
        catalogue = {};
      }
    }
    std::memcpy(buffer_ + used_, catalogue.data(), catalogue.size());
    used_ += catalogue.size();
    buffer_[used_++] = ' ';
  }
  char* p = std::to_chars(buffer_ + used_, buffer_ + sizeof buffer_, number).ptr;
  if (!id.empty()) {
    *p++ = ' ';
    std::memcpy(p, id.data(), id.size());
    p += id.size();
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
