#pragma once
// The slow differential sweeps (the tests labelled `sweep`) take a few of
// their cases when HUEPREP_SWEEPS=brief, as the whole suite's run sets it,
// and always under the sanitizers, whose runs are many times slower;
// `ctest -L sweep` in a plain build runs every case.
#include <cstdlib>
#include <cstring>

namespace hueprep_test {

#if defined(HUEPREP_SANITIZE)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif

inline bool brief_sweeps() {
  const char* mode = std::getenv("HUEPREP_SWEEPS");
  return sanitized || (mode != nullptr && std::strcmp(mode, "brief") == 0);
}

}  // namespace hueprep_test
