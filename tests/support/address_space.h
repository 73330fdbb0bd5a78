#pragma once
// The address space of the test process, for the tests of a run under a
// limit on it (ulimit -v): how much it holds, and a limit a little above.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The process's address space now, in bytes.
inline long address_space() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  char line[256];
  long kb = -1;
  while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr)
    if (std::strncmp(line, "VmSize:", 7) == 0) kb = std::atol(line + 7);
  if (status != nullptr) std::fclose(status);
  return kb * 1024;
}

// Limits the process to its address space now and `room` bytes more; a
// forked child that cannot be limited ends with status 2.
inline void limit_address_space(long room) {
  const rlimit limit{static_cast<rlim_t>(address_space() + room),
                     static_cast<rlim_t>(address_space() + room)};
  if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
}
