/*
 * Holds back the start of an inner source, decides once whether it may be read, then replays those
 * bytes before passing the rest through. take_head() leaves its verdict in failed_ and refusal_,
 * and read() and seek() consult it first. take_more() enlarges the buffer take_head() made, so it
 * has to come after it.
 */
#include "hueprep/source/text_check.h"

#include <algorithm>
#include <cstring>

#include "hueprep/source/foreign_formats.h"

namespace hueprep {

static_assert(text_check::checked >= foreign_magic_size);
static_assert(text_check::head_size >= text_check::checked);

bool text_check::fill_head(std::size_t size) {
  // Short reads are repeated. A text of exactly `size` bytes leaves ended_ false, because the loop
  // stops before a read returns 0.
  while (head_end_ < size) {
    const std::ptrdiff_t n = inner_.read(head_.get() + head_end_, size - head_end_);
    if (n < 0) {
      failed_ = true;
      return false;
    }
    if (n == 0) {
      ended_ = true;
      break;
    }
    head_end_ += static_cast<std::size_t>(n);
  }
  return true;
}

bool text_check::take_head(binary_format binary) {
  if (taken_) return !failed_;
  taken_ = true;
  head_ = std::make_unique<char[]>(head_size);
  head_capacity_ = head_size;
  if (!fill_head(head_size)) return false;
  if (!binary.magic.empty() && head().starts_with(binary.magic)) {
    refusal_ = binary.refusal;
    failed_ = refusal_ != nullptr;
    return !failed_;
  }
  const auto* head = reinterpret_cast<const unsigned char*>(head_.get());
  const std::size_t size = std::min(head_end_, checked);
  // A known format is tried first, so that it gets its own reason and found_binary_ stays false.
  refusal_ = foreign_format(head, size);
  if (refusal_ == nullptr) {
    refusal_ = binary_fault(head, size, reason_, sizeof reason_);
    found_binary_ = refusal_ != nullptr;
  }
  if (refusal_ == nullptr) refusal_ = line_end_fault(head, head_end_);
  failed_ = refusal_ != nullptr;
  return !failed_;
}

bool text_check::take_more() {
  // True here means only that nothing failed; the head may not have grown.
  if (failed_ || ended_ || head_begin_ != 0 || head_capacity_ >= most_head) return !failed_;
  const std::size_t size = std::min(2 * head_capacity_, most_head);
  auto larger = std::make_unique<char[]>(size);
  std::memcpy(larger.get(), head_.get(), head_end_);
  head_ = std::move(larger);
  head_capacity_ = size;
  return fill_head(size);
}

std::ptrdiff_t text_check::read(char* out, std::size_t size) {
  if (!take_head()) return -1;
  if (head_begin_ == head_end_) return inner_.read(out, size);
  const std::size_t n = std::min(size, head_end_ - head_begin_);
  std::memcpy(out, head_.get() + head_begin_, n);
  head_begin_ += n;
  return static_cast<std::ptrdiff_t>(n);
}

bool text_check::seek(std::uint64_t offset) {
  if (!take_head()) return false;
  // The head is the text's first bytes; the source goes on after it.
  if (offset <= head_end_) {
    // The source must stand just behind the head, where read() turns to it. For offset 100 in a
    // head of 65536 bytes, the source goes to 65536 and head_begin_ to 100.
    if (!inner_.seek(head_end_)) return false;
    head_begin_ = static_cast<std::size_t>(offset);
    return true;
  }
  if (!inner_.seek(offset)) return false;
  head_begin_ = head_end_;
  return true;
}

}  // namespace hueprep
