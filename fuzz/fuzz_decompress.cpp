// Compressed streams of every kind, broken ones included: no crash, no
// runaway memory, and the same bytes and the same end or failure whether the
// compressed bytes arrive whole or a few at a time and whether the text is
// read directly or through the second thread.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hueprep/source/compression.h"
#include "hueprep/source/threaded_source.h"
#include "memory_source.h"

namespace {

// A decompression bomb is just a long stream; the fuzzer needs no more.
constexpr std::size_t most_text = 64 << 20;

struct text {
  std::string bytes;
  bool failed = false;
};

text read_all(hueprep::byte_source& source) {
  text t;
  char buffer[65536];
  std::ptrdiff_t n;
  while (t.bytes.size() < most_text && (n = source.read(buffer, sizeof buffer)) > 0)
    t.bytes.append(buffer, static_cast<std::size_t>(n));
  t.failed = t.bytes.size() < most_text && n < 0;
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto format =
      hueprep::detect_compression(data, std::min(size, hueprep::compression_magic_size));
  if (format == hueprep::compression::none) return 0;

  // The fuzzer's bytes, handed out whole or a few at a time.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  memory_source whole(bytes, 1 << 20), pieces(bytes, memory_source::varying);
  const auto direct = hueprep::make_decompressor(format, whole);
  const auto inner = hueprep::make_decompressor(format, pieces);
  const text a = read_all(*direct);
  text b;
  {
    hueprep::threaded_source ahead(*inner);
    b = read_all(ahead);
  }
  if (a.bytes.size() >= most_text || b.bytes.size() >= most_text) return 0;
  if (a.failed != b.failed) std::abort();
  // A failure may be found after more or fewer bytes; the bytes before agree.
  const std::size_t common = std::min(a.bytes.size(), b.bytes.size());
  if (a.bytes.compare(0, common, b.bytes, 0, common) != 0) std::abort();
  if (!a.failed && a.bytes.size() != b.bytes.size()) std::abort();
  return 0;
}
