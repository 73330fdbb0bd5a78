#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace hueprep {

// One self-overwriting line on a terminal while a long catalogue is read:
// shown once the reading has lasted about a second, refreshed a few times a
// second, erased at the end.
class progress {
 public:
  // `lines` and `selected` are the counts to show, updated by the reader;
  // `total_bytes` is the catalogue file's size, or -1 when it is not known (a
  // pipe); `terminal` is where to show the line, or nullptr for nowhere.
  progress(const std::int64_t& lines, const std::int64_t& selected, std::int64_t total_bytes,
           std::FILE* terminal);
  progress(const progress&) = delete;
  progress& operator=(const progress&) = delete;
  ~progress();

  // Called with the bytes of the file read so far and, for a compressed
  // catalogue, the bytes of text they gave (for text, the same number);
  // cheap when nothing is due.
  void update(std::uint64_t file_bytes, std::uint64_t text_bytes) {
    if (terminal_ != nullptr) refresh(file_bytes, text_bytes);
  }

 private:
  void refresh(std::uint64_t file_bytes, std::uint64_t text_bytes);

  using clock = std::chrono::steady_clock;
  const std::int64_t& lines_;
  const std::int64_t& selected_;
  std::int64_t total_bytes_;
  std::FILE* terminal_;
  bool shown_ = false;
  clock::time_point start_;
  clock::time_point next_;
};

}  // namespace hueprep
