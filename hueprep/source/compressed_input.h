#pragma once
#include <cstddef>
#include <memory>

#include "hueprep/source/byte_source.h"

namespace hueprep {

// The compressed bytes a decompressor works through: a buffer refilled from
// the source when the decompressor has used it all.
class compressed_input {
 public:
  static constexpr std::size_t capacity = 128 * 1024;

  explicit compressed_input(byte_source& from)
      : from_(from), buffer_(new unsigned char[capacity]) {}

  // Refills the buffer once it is used up. False when the source fails;
  // at_end() tells when it has no more.
  bool refill() {
    if (available > 0 || end_) return true;
    const std::ptrdiff_t n = from_.read(reinterpret_cast<char*>(buffer_.get()), capacity);
    if (n < 0) return false;
    next = buffer_.get();
    available = static_cast<std::size_t>(n);
    end_ = n == 0;
    return true;
  }
  bool at_end() const { return end_ && available == 0; }
  const char* failure() const { return from_.failure(); }

  // Used by the decompressor: the bytes not yet consumed.
  unsigned char* next = nullptr;
  std::size_t available = 0;

 private:
  byte_source& from_;
  std::unique_ptr<unsigned char[]> buffer_;
  bool end_ = false;
};

}  // namespace hueprep
