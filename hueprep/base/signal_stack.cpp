/*
 * Gives the calling thread an alternate signal stack unless it already has one, and on destruction
 * disables a stack only if it installed it.
 */
#include "hueprep/base/signal_stack.h"

#include <signal.h>

namespace hueprep {

signal_stack::signal_stack(void* memory, std::size_t size) {
  stack_t current;
  if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = size;
  set_ = ::sigaltstack(&stack, nullptr) == 0;
}

signal_stack::~signal_stack() {
  if (!set_) return;
  stack_t none{};
  none.ss_flags = SS_DISABLE;
  ::sigaltstack(&none, nullptr);
}

}  // namespace hueprep
