#pragma once
#include <cstddef>
#include <cstdint>

namespace hueprep {

// Where the line reader's bytes come from: a descriptor, or a decompressor
// fed by one. Reads only forward, so pipes and FIFOs serve as well as files.
class byte_source {
 public:
  virtual ~byte_source() = default;

  // Reads up to `size` (> 0) bytes into `out`: the number read, 0 at the end
  // of the data, or -1 when the data cannot be read (failure() tells why).
  virtual std::ptrdiff_t read(char* out, std::size_t size) = 0;

  // Why the last read returned -1, in words for a person.
  virtual const char* failure() const = 0;

  // Once the data has ended: something about it worth a warning, in words
  // for a person (bytes that were ignored, say); nullptr when there is none.
  virtual const char* notice() const { return nullptr; }

  // Goes to `offset` of the data, where the next read starts: true. False
  // when the source cannot seek (a pipe, a decompressed stream) or the
  // offset cannot be reached (failure() tells why).
  virtual bool seek(std::uint64_t offset) {
    static_cast<void>(offset);
    return false;
  }
};

// What a reader of a source calls after each read into its buffer, with
// the bytes delivered so far: how the progress line keeps up.
using fill_callback = void (*)(void* context, std::uint64_t bytes_read);

}  // namespace hueprep
