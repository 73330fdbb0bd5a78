#include "hueprep/base/address_space_limit.h"

#include <alloca.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace hueprep {
namespace {

constexpr std::size_t stack_room = 1 << 20;
// A thread's stack: its work needs less than a few hundred KB.
constexpr std::size_t thread_stack = 2 << 20;

// Writes a byte to each page of `bytes` of stack below this frame, the
// nearest first, so that the stack grows page by page.
[[gnu::noinline]] void touch_stack(std::size_t bytes) {
  auto* below = static_cast<volatile char*>(alloca(bytes));
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  for (std::size_t at = bytes; at >= page; at -= page) below[at - page] = 0;
}

// The address space mapped now, in bytes; 0 when it cannot be told.
std::size_t mapped() {
  char text[64] = {};
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  return std::strtoull(text, nullptr, 10) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

void adapt_to_address_space_limit() {
  rlimit limit;
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  // Where the limit leaves less room than that, as much as it leaves, less
  // a margin: the run fails soon enough, but for its own reason.
  const std::size_t used = mapped(), margin = 256 << 10;
  if (used != 0 && limit.rlim_cur >= used + margin)
    touch_stack(std::min<std::size_t>(stack_room, limit.rlim_cur - used - margin));
  ::mallopt(M_ARENA_MAX, 1);
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return;
  if (::pthread_attr_setstacksize(&attributes, thread_stack) == 0)
    ::pthread_setattr_default_np(&attributes);
  ::pthread_attr_destroy(&attributes);
}

}  // namespace hueprep
