#include "hueprep/source/text_check.h"

#include <algorithm>

#include "hueprep/source/foreign_formats.h"

namespace hueprep {

static_assert(text_check::checked >= foreign_magic_size);

std::ptrdiff_t text_check::read(char* out, std::size_t size) {
  if (checked_) return inner_.read(out, size);
  checked_ = true;
  return check_first(out, size);
}

std::ptrdiff_t text_check::check_first(char* out, std::size_t size) {
  const std::size_t wanted = std::min(size, checked);
  std::size_t got = 0;
  while (got < wanted) {
    const std::ptrdiff_t n = inner_.read(out + got, wanted - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  const auto* head = reinterpret_cast<const unsigned char*>(out);
  refusal_ = foreign_format(head, got);
  if (refusal_ == nullptr) {
    refusal_ = binary_fault(head, got, reason_, sizeof reason_);
    found_binary_ = refusal_ != nullptr;
  }
  if (refusal_ != nullptr) return -1;
  return static_cast<std::ptrdiff_t>(got);
}

}  // namespace hueprep
