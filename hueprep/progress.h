#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "hueprep/catalogue.h"

namespace hueprep {

// One self-overwriting line on a terminal while a long catalogue is read:
// shown once the reading has lasted about a second, refreshed a few times a
// second, erased at the end.
class progress {
 public:
  // `total_bytes` is the catalogue's size, or -1 when it is not known (a
  // pipe); `terminal` is where to show the line, or nullptr for nowhere.
  progress(const catalogue_counts& counts, std::int64_t total_bytes, std::FILE* terminal);
  progress(const progress&) = delete;
  progress& operator=(const progress&) = delete;
  ~progress();

  // Called with the bytes read so far; cheap when nothing is due.
  void update(std::uint64_t bytes_read) {
    if (terminal_ != nullptr) refresh(bytes_read);
  }

 private:
  void refresh(std::uint64_t bytes_read);

  using clock = std::chrono::steady_clock;
  const catalogue_counts& counts_;
  std::int64_t total_bytes_;
  std::FILE* terminal_;
  bool shown_ = false;
  clock::time_point start_;
  clock::time_point next_;
};

}  // namespace hueprep
