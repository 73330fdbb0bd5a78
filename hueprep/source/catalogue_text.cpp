#include "hueprep/source/catalogue_text.h"

#include "hueprep/base/cpus.h"

namespace hueprep {

bool catalogue_text::open() {
  if (from_start_ && !file_.seek(0)) return false;
  const unsigned char* head;
  const std::ptrdiff_t size = file_.peek(head, compression_magic_size);
  if (size < 0) return false;
  format_ = detect_compression(head, static_cast<std::size_t>(size));
  if (format_ != compression::none) {
    decompressor_ = make_decompressor(format_, file_);
    text_ = decompressor_.get();
    // Reading text from the page cache costs little next to decompressing
    // it, so the two overlap well on two CPUs.
    if (second_thread_ && usable_cpus() > 1) {
      ahead_ = std::make_unique<threaded_source>(*decompressor_);
      text_ = ahead_.get();
    }
  }
  checked_ = std::make_unique<text_check>(*text_);
  text_ = checked_.get();
  return true;
}

bool catalogue_text::rest_decompresses() {
  if (format_ == compression::none) return true;
  byte_source& rest = ahead_ ? static_cast<byte_source&>(*ahead_) : *decompressor_;
  thread_local char sink[64 * 1024];
  std::ptrdiff_t n;
  while ((n = rest.read(sink, sizeof sink)) > 0) {
  }
  if (n < 0) text_ = &rest;  // its failure is the one to report
  return n == 0;
}

}  // namespace hueprep
