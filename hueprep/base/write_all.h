#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace hueprep {

// Writes all `size` bytes at `data` to `fd`, however many writes it takes,
// through interruptions: at the file's position, or, given an `offset`, from
// there on with the file's position left as it was. False, with errno set,
// when a write fails.
inline bool write_all(int fd, const void* data, std::size_t size, off_t offset = -1) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = offset < 0 ? ::write(fd, p, size) : ::pwrite(fd, p, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
    if (offset >= 0) offset += n;
  }
  return true;
}

}  // namespace hueprep
