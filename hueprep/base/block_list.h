#pragma once
// A list that grows a block at a time and never moves what it holds: what
// a vector would copy at each doubling, and fault in twice, is written
// once. For the millions of rows a run may keep.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace hueprep {

template <class T, std::size_t block_size = (std::size_t{1} << 19) / sizeof(T)>
class block_list {
 public:
  std::size_t size() const { return size_; }

  void push_back(const T& value) {
    if (size_ % block_size == 0)
      blocks_.emplace_back(new T[block_size]);  // left uninitialised: each is written
    blocks_.back()[size_ % block_size] = value;
    ++size_;
  }

  const T& operator[](std::size_t k) const { return blocks_[k / block_size][k % block_size]; }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

// Texts kept one after the other in blocks: each stays where it was put.
class text_blocks {
 public:
  // A copy of `text`, kept as long as this is.
  std::string_view keep(std::string_view text) {
    if (text.empty()) return std::string_view("", 0);  // never a null pointer to copy from
    if (block_size_ - used_ < text.size()) {
      block_size_ = std::max(text.size(), least_block);
      blocks_.emplace_back(new char[block_size_]);
      used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    text.copy(at, text.size());
    used_ += text.size();
    return {at, text.size()};
  }

 private:
  static constexpr std::size_t least_block = std::size_t{1} << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t block_size_ = 0, used_ = 0;
};

}  // namespace hueprep
