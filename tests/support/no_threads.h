#pragma once
// Makes every thread started from now on in this process fail to start, as
// a thread fails when its stack cannot be mapped (under a limit on the
// address space): the stack each thread is given by default is made larger
// than the whole address space. For a child process (a death test).
#include <pthread.h>

#include <cstddef>

inline bool make_threads_impossible() {
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return false;
  const bool set = ::pthread_attr_setstacksize(&attributes, std::size_t{1} << 47) == 0 &&
                   ::pthread_setattr_default_np(&attributes) == 0;
  ::pthread_attr_destroy(&attributes);
  return set;
}
