#pragma once
// A byte source over bytes held in memory, for the tests and fuzz targets of
// what reads a byte source: the bytes handed out a few at a time, as a pipe
// may hand them, then the end or a failure.
#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>

#include "hueprep/source/byte_source.h"

class memory_source final : public hueprep::byte_source {
 public:
  // Every read hands out all it can.
  static constexpr std::size_t whole = std::numeric_limits<std::size_t>::max();
  // Reads hand out 1 to 7 bytes, changing with the position.
  static constexpr std::size_t varying = 0;

  // Hands out `data` at most `step` bytes per read, then the end, or a
  // failure when `fails` is set.
  explicit memory_source(std::string data, std::size_t step = whole, bool fails = false)
      : data_(std::move(data)), step_(step), fails_(fails) {}

  std::ptrdiff_t read(char* out, std::size_t size) override {
    const std::size_t step = step_ != varying ? step_ : 1 + pos_ % 7;
    const std::size_t n = std::min({size, step, data_.size() - pos_});
    if (n == 0) return fails_ ? -1 : 0;
    data_.copy(out, n, pos_);
    pos_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }
  const char* failure() const override { return "scripted failure"; }

 private:
  std::string data_;
  std::size_t step_, pos_ = 0;
  bool fails_;
};
