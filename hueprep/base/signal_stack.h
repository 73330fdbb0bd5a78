#pragma once
#include <cstddef>

namespace hueprep {

// A stack of the calling thread's own for signal handlers (sigaltstack): a
// handler installed with SA_ONSTACK then runs even after the thread's stack
// has overflowed, which ends in SIGSEGV at its guard page. A thread that
// has one already (a sanitizer's runtime gives each thread one) keeps it.
class signal_stack {
 public:
  // `memory` must stay the thread's while this lives.
  signal_stack(void* memory, std::size_t size);
  ~signal_stack();
  signal_stack(const signal_stack&) = delete;
  signal_stack& operator=(const signal_stack&) = delete;

  // Enough for a handler that makes a few system calls, with room for the
  // largest register state the kernel saves.
  static constexpr std::size_t bytes = 64 * 1024;

 private:
  bool set_ = false;
};

}  // namespace hueprep
