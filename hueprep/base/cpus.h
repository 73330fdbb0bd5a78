#pragma once
// The CPUs this process may run on (sched_getaffinity), and the keeping of
// a thread on one of them. Some virtual machines' schedulers pack runnable
// threads onto as few CPUs as they can, so that two threads that each could
// have a CPU take turns on one for most of a short run; a thread kept on a
// CPU of its own cannot be packed.
#include <sched.h>

namespace hueprep {

class usable_cpus_set {
 public:
  // The CPUs the calling thread may run on now; one, unnamed, when that
  // cannot be told.
  usable_cpus_set();

  unsigned count() const { return count_; }

  // Keeps the calling thread on the k-th of the CPUs (k modulo their
  // count). A thread that cannot be kept there runs where it ran: keeping
  // it is a speed-up, never a need.
  void keep_on(unsigned k) const;

  // Lets the calling thread run on every one of the CPUs again.
  void release() const;

 private:
  cpu_set_t cpus_;
  bool known_ = false;
  unsigned count_ = 1;
};

// How many CPUs this process may run on.
inline unsigned usable_cpus() { return usable_cpus_set().count(); }

}  // namespace hueprep
