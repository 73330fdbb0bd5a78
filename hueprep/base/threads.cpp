#include "hueprep/base/threads.h"

#include <utility>

#include "hueprep/base/signal_stack.h"

namespace hueprep {

side_thread::~side_thread() {
  if (started_) {
    ::pthread_join(thread_, nullptr);
    started_ = false;
  }
}

bool side_thread::start(void (*routine)(void*), void* argument) {
  if (started_) wait();
  routine_ = routine;
  argument_ = argument;
  thrown_ = nullptr;
  // pthread_create reports a thread it cannot make (EAGAIN: no stack to be
  // mapped, too many threads) as a status, where std::thread would throw.
  started_ = ::pthread_create(&thread_, nullptr, &side_thread::entry, this) == 0;
  return started_;
}

void side_thread::wait() {
  if (!started_) return;
  ::pthread_join(thread_, nullptr);
  started_ = false;
  if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
}

void* side_thread::entry(void* self) {
  auto* thread = static_cast<side_thread*>(self);
  // At the top of the thread's stack, far from where an overflow ends.
  alignas(16) char handler_stack[signal_stack::bytes];
  const signal_stack for_handlers(handler_stack, sizeof handler_stack);
  try {
    thread->routine_(thread->argument_);
  } catch (...) {  // handed to wait(): an exception must not end the process here
    thread->thrown_ = std::current_exception();
  }
  return nullptr;
}

}  // namespace hueprep
