/*
 * Takes the entries of /proc/self/fd from the soft limit.
 */
#include "hueprep/base/descriptors.h"

#include <dirent.h>
#include <sys/resource.h>

#include <climits>

namespace hueprep {

unsigned descriptors_free() {
  rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= UINT_MAX)
    return UINT_MAX;
  DIR* open_now = ::opendir("/proc/self/fd");
  if (open_now == nullptr) return UINT_MAX;
  unsigned open = 0;
  while (const dirent* entry = ::readdir(open_now))
    if (entry->d_name[0] != '.') ++open;
  ::closedir(open_now);
  open -= open > 0 ? 1 : 0;  // the directory's own, closed again
  const auto most = static_cast<unsigned>(limit.rlim_cur);
  // An unsigned difference would wrap when the limit was lowered below what is open: 40 open under
  // a limit of 32 gives 0.
  return open < most ? most - open : 0;
}

}  // namespace hueprep
