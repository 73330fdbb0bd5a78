#pragma once
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "hueprep/base/threads.h"
#include "hueprep/source/byte_source.h"

namespace hueprep {

// Reads another source on a second thread, a few chunks ahead of the reader,
// so that decompressing and reading the lines overlap. Memory stays at
// `chunks` x `chunk_size` bytes, however long the data. When no thread (or
// no memory for the chunks) can be had, the source is read directly, in
// the reader's thread.
class threaded_source final : public byte_source {
 public:
  static constexpr std::size_t chunk_size = 1 << 20;
  static constexpr int chunks = 6;

  // `inner` is read only by the second thread from now on, until this is
  // destroyed.
  explicit threaded_source(byte_source& inner);
  ~threaded_source() override;

  // Whether the second thread reads ahead (false: the source is read directly).
  bool reads_ahead() const { return worker_.started(); }

  std::ptrdiff_t read(char* out, std::size_t size) override;
  const char* failure() const override { return reads_ahead() ? failure_ : inner_.failure(); }
  // Read after the end, once the second thread is done with the source.
  const char* notice() const override { return inner_.notice(); }

 private:
  struct chunk {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;  // bytes filled
    bool last = false;     // the data ends after this chunk
    bool failed = false;   // reading failed after this chunk's bytes
  };

  void fill_chunks();
  static void fill(void* self) { static_cast<threaded_source*>(self)->fill_chunks(); }

  byte_source& inner_;
  chunk ring_[chunks];
  // Chunks [taken_, filled_) are full and waiting; the worker fills chunk
  // filled_ % chunks once fewer than `chunks` are waiting or being read.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t filled_ = 0;  // chunks the worker has filled
  std::size_t taken_ = 0;   // chunks the reader has finished
  bool stopping_ = false;
  std::size_t offset_ = 0;  // read position in chunk taken_
  const char* failure_ = "";
  side_thread worker_;
};

}  // namespace hueprep
