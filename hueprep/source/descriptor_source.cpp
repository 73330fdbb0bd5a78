/*
 * Delivers a descriptor's bytes in order, with read at the descriptor's own offset or, after a
 * seek, with pread at offset_. Bytes taken by peek wait in ahead_, and read hands them out before
 * it goes to the descriptor again, so a format can be looked at first and the data then read
 * whole. Failures leave their errno in error_ for failure() to put into words.
 */
#include "hueprep/source/descriptor_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace hueprep {

std::ptrdiff_t descriptor_source::read_descriptor(char* out, std::size_t size) {
  for (;;) {
    const ssize_t n =
        positioned_ ? ::pread(fd_, out, size, static_cast<off_t>(offset_)) : ::read(fd_, out, size);
    if (n >= 0) {
      offset_ += static_cast<std::uint64_t>(n);
      bytes_read_.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
      return n;
    }
    if (errno != EINTR) {
      error_ = errno;
      return -1;
    }
  }
}

std::ptrdiff_t descriptor_source::peek(const unsigned char*& head, std::size_t size) {
  size = std::min(size, max_peek);
  // Moves unread bytes to the front, so that the free space is in one piece behind them.
  if (ahead_begin_ != 0) {
    std::memmove(ahead_, ahead_ + ahead_begin_, ahead_end_ - ahead_begin_);
    ahead_end_ -= ahead_begin_;
    ahead_begin_ = 0;
  }
  while (ahead_end_ < size) {
    const std::ptrdiff_t n =
        read_descriptor(reinterpret_cast<char*>(ahead_) + ahead_end_, size - ahead_end_);
    if (n < 0) return -1;
    if (n == 0) break;
    ahead_end_ += static_cast<std::size_t>(n);
  }
  head = ahead_;
  return static_cast<std::ptrdiff_t>(ahead_end_);
}

std::ptrdiff_t descriptor_source::read(char* out, std::size_t size) {
  // A read never mixes the two: with 10 bytes peeked, a request for 100 returns 10.
  if (ahead_begin_ == ahead_end_) return read_descriptor(out, size);
  const std::size_t n = std::min(size, ahead_end_ - ahead_begin_);
  std::memcpy(out, ahead_ + ahead_begin_, n);
  ahead_begin_ += n;
  return static_cast<std::ptrdiff_t>(n);
}

bool descriptor_source::seek(std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX) || ::lseek(fd_, 0, SEEK_CUR) < 0) {
    error_ = offset > static_cast<std::uint64_t>(INT64_MAX) ? EINVAL : errno;
    return false;
  }
  positioned_ = true;
  offset_ = offset;
  // Peeked bytes belong to the old position.
  ahead_begin_ = ahead_end_ = 0;
  return true;
}

const char* descriptor_source::failure() const { return std::strerror(error_); }

}  // namespace hueprep
