#pragma once
#include <cstddef>
#include <memory>
#include <string_view>

#include "hueprep/source/byte_source.h"

namespace hueprep {

// A format its caller reads although it is no text, known by its first
// bytes (`magic`): the text check lets it through -- or, given a
// `refusal`, refuses it with that reason, where the caller reads text.
struct binary_format {
  std::string_view magic;
  const char* refusal = nullptr;
};

// Passes the bytes of another source through, after checking that its first
// bytes are text: neither a format that is no catalogue (foreign_format) nor
// binary data (binary_fault) -- but for the one binary format its caller
// names. The first bytes are gathered before anything is handed out, so
// that the check never depends on how the bytes arrive, nor on how much of
// them the reader goes on to use, and so that the catalogue's format can be
// told from them; where that needs more, the head grows, up to most_head
// bytes.
class text_check final : public byte_source {
 public:
  static constexpr std::size_t checked = 4096;        // bytes checked as text
  static constexpr std::size_t head_size = 1 << 16;   // bytes first kept to tell the format by
  static constexpr std::size_t most_head = 16 << 20;  // and at most, as the format needs

  explicit text_check(byte_source& inner) : inner_(inner) {}

  // Gathers the first head_size bytes, or all there are, and checks them.
  // False when reading fails or they are refused (failure() tells why).
  // Bytes that begin as `binary` says are let through, or refused for its
  // reason. read() calls it first, with no binary format, when no one has.
  bool take_head(binary_format binary = {});

  // The first bytes, once take_head() has succeeded.
  std::string_view head() const { return {head_.get(), head_end_}; }

  // Whether the head holds all of the text.
  bool head_is_all() const { return ended_; }

  // Reads more of the text into the head, before any of it is handed out:
  // as much again as it holds, up to most_head bytes. False when reading
  // fails.
  bool take_more();

  std::ptrdiff_t read(char* out, std::size_t size) override;
  const char* failure() const override { return refusal_ != nullptr ? refusal_ : inner_.failure(); }
  const char* notice() const override { return inner_.notice(); }

  // Seeks the source, within the head or past it.
  bool seek(std::uint64_t offset) override;

  // Whether reading failed on bytes that are not text (rather than on a
  // foreign format's magic number, or in the source itself). Garbage from
  // a corrupt compressed stream fails so before the stream's own check.
  bool found_binary() const { return found_binary_; }

 private:
  byte_source& inner_;
  // Reads into the head until it holds `size` bytes or the text ends.
  bool fill_head(std::size_t size);

  bool taken_ = false;
  bool failed_ = false;
  bool ended_ = false;  // the text ends within the head
  std::unique_ptr<char[]> head_;
  std::size_t head_capacity_ = 0;
  std::size_t head_end_ = 0, head_begin_ = 0;  // [head_begin_, head_end_) not yet handed out
  const char* refusal_ = nullptr;              // why the first bytes are refused
  bool found_binary_ = false;
  char reason_[96];
};

}  // namespace hueprep
