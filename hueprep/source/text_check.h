#pragma once
#include <cstddef>

#include "hueprep/source/byte_source.h"

namespace hueprep {

// Passes the bytes of another source through, after checking that its first
// bytes are text: neither a format that is no catalogue (foreign_format) nor
// binary data (binary_fault). The first read gathers `checked` bytes, or all
// there are, before it returns, so that the check never depends on how the
// bytes arrive, nor on how much of them the reader goes on to use.
class text_check final : public byte_source {
 public:
  static constexpr std::size_t checked = 4096;

  explicit text_check(byte_source& inner) : inner_(inner) {}

  std::ptrdiff_t read(char* out, std::size_t size) override;
  const char* failure() const override { return refusal_ != nullptr ? refusal_ : inner_.failure(); }
  const char* notice() const override { return inner_.notice(); }

  // Whether reading failed on bytes that are not text (rather than on a
  // foreign format's magic number, or in the source itself). Garbage from
  // a corrupt compressed stream fails so before the stream's own check.
  bool found_binary() const { return found_binary_; }

 private:
  std::ptrdiff_t check_first(char* out, std::size_t size);

  byte_source& inner_;
  bool checked_ = false;
  const char* refusal_ = nullptr;  // why the first bytes are refused
  bool found_binary_ = false;
  char reason_[96];
};

}  // namespace hueprep
