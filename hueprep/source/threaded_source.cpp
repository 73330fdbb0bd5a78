/*
 * Lets a worker read the inner source into a ring of chunks while read() copies from the oldest
 * filled one. The counters filled_ and taken_, changed under mutex_, decide which side owns a
 * chunk, so its bytes are copied without the lock. The destructor stops the worker and waits for
 * it before the ring is freed.
 */
#include "hueprep/source/threaded_source.h"

#include <cstring>
#include <new>

namespace hueprep {

threaded_source::threaded_source(byte_source& inner) : inner_(inner) {
  for (chunk& c : ring_) {
    c.data.reset(new (std::nothrow) char[chunk_size]);
    if (c.data == nullptr) break;
  }
  // Allocation stops at the first failure, so the last chunk tells whether all were had.
  if (ring_[chunks - 1].data == nullptr || !worker_.start(&threaded_source::fill, this))
    for (chunk& c : ring_) c.data.reset();
}

threaded_source::~threaded_source() {
  if (!reads_ahead()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.wait();
}

void threaded_source::fill_chunks() {
  for (;;) {
    std::size_t index;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // With filled_ 6 and taken_ 0 the worker waits; once taken_ is 1, it refills chunk 6 % 6 =
      // 0.
      changed_.wait(lock, [this] { return stopping_ || filled_ - taken_ < chunks; });
      if (stopping_) return;
      index = filled_ % chunks;
    }
    // The chunk is the worker's alone until it is counted as filled.
    chunk& c = ring_[index];
    c.size = 0;
    c.last = c.failed = false;
    while (c.size < chunk_size) {
      const std::ptrdiff_t n = inner_.read(c.data.get() + c.size, chunk_size - c.size);
      if (n <= 0) {
        c.last = true;
        c.failed = n < 0;
        // Set before filled_ grows, so the reader finds it in place on reaching this chunk.
        if (c.failed) failure_ = inner_.failure();
        break;
      }
      c.size += static_cast<std::size_t>(n);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++filled_;
    }
    changed_.notify_all();
    if (c.last) return;
  }
}

std::ptrdiff_t threaded_source::read(char* out, std::size_t size) {
  if (!reads_ahead()) return inner_.read(out, size);
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return filled_ > taken_; });
    }
    chunk& c = ring_[taken_ % chunks];
    if (offset_ < c.size) {
      const std::size_t n = std::min(size, c.size - offset_);
      std::memcpy(out, c.data.get() + offset_, n);
      offset_ += n;
      return static_cast<std::ptrdiff_t>(n);
    }
    // The last chunk is never handed back, so further reads give the same result. Bytes read
    // before a failure are delivered first.
    if (c.last) return c.failed ? -1 : 0;
    // Hand the chunk back for the worker to fill again.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++taken_;
      offset_ = 0;
    }
    changed_.notify_all();
  }
}

}  // namespace hueprep
