#pragma once
#include <atomic>
#include <cstdint>

#include "hueprep/source/byte_source.h"

namespace hueprep {

// The bytes of a file descriptor, with a few bytes of look-ahead so that a
// format can be told from its first bytes without seeking.
class descriptor_source final : public byte_source {
 public:
  static constexpr std::size_t max_peek = 16;

  explicit descriptor_source(int fd) : fd_(fd) {}

  // The first bytes (up to `size`, at most max_peek) without consuming them;
  // fewer only at the end of the data. -1 when reading fails.
  std::ptrdiff_t peek(const unsigned char*& head, std::size_t size);

  std::ptrdiff_t read(char* out, std::size_t size) override;
  const char* failure() const override;

  // From here on, reads from `offset` at a position of its own (pread), not
  // the descriptor's: sources over one file in several threads share its
  // descriptor. False for a descriptor that cannot seek (a pipe).
  bool seek(std::uint64_t offset) override;

  // Bytes taken from the descriptor so far; read by another thread for the
  // progress line.
  std::uint64_t bytes_read() const { return bytes_read_.load(std::memory_order_relaxed); }

 private:
  std::ptrdiff_t read_descriptor(char* out, std::size_t size);

  int fd_;
  int error_ = 0;
  bool positioned_ = false;   // reading with pread from offset_
  std::uint64_t offset_ = 0;  // where the next read starts, once positioned
  std::atomic<std::uint64_t> bytes_read_{0};
  unsigned char ahead_[max_peek];
  std::size_t ahead_begin_ = 0, ahead_end_ = 0;
};

}  // namespace hueprep
