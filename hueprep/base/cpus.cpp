/*
 * Reads the calling thread's CPU mask once; pinning and release both work from that copy.
 */
#include "hueprep/base/cpus.h"

#include <cstddef>

namespace hueprep {

usable_cpus_set::usable_cpus_set() {
  CPU_ZERO(&cpus_);
  known_ = ::sched_getaffinity(0, sizeof cpus_, &cpus_) == 0 && CPU_COUNT(&cpus_) > 0;
  count_ = known_ ? static_cast<unsigned>(CPU_COUNT(&cpus_)) : 1;
}

void usable_cpus_set::keep_on(unsigned k) const {
  if (!known_) return;
  unsigned left = k % count_;
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    // The countdown moves only at CPUs in the set: with CPUs 2, 5 and 7, k = 4 gives 1 and picks
    // 5.
    if (!CPU_ISSET(cpu, &cpus_) || left-- != 0) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    ::sched_setaffinity(0, sizeof one, &one);
    return;
  }
}

void usable_cpus_set::release() const {
  if (known_) ::sched_setaffinity(0, sizeof cpus_, &cpus_);
}

}  // namespace hueprep
