#pragma once
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>

namespace hueprep {

// The progress of a long catalogue reading, shown once the reading has
// lasted about a second. On a terminal: one line, kept within the
// terminal's width (read again when the window changes size), refreshed a
// few times a second and erased at the end. Elsewhere (a log file): plain
// lines, a few seconds apart, with no escape sequences.
class progress {
 public:
  // `lines` and `selected` are the counts to show, updated by the reader;
  // `total_bytes` is the catalogue file's size, or -1 when it is not known (a
  // pipe); `out` is where to show the progress, or nullptr for nowhere;
  // `unit` what `lines` counts: "lines", or a table's "rows".
  progress(const std::int64_t& lines, const std::int64_t& selected, std::int64_t total_bytes,
           std::FILE* out, const char* unit = "lines");
  progress(const progress&) = delete;
  progress& operator=(const progress&) = delete;
  ~progress();

  // Called with the bytes of the file read so far and, for a compressed
  // catalogue, the bytes of text they gave (for text, the same number);
  // cheap when nothing is due.
  void update(std::uint64_t file_bytes, std::uint64_t text_bytes) {
    if (out_ != nullptr) refresh(file_bytes, text_bytes);
  }

  // What the lines counted are, once known: "lines", or "rows".
  void count_in(const char* unit) { unit_ = unit; }

  // Of a reading of several catalogues: how many there are, and done.
  void count_catalogues(std::size_t done, std::size_t of) {
    catalogues_done_ = done;
    catalogues_ = of;
  }

  // Erases the line from the terminal, so that a message written next
  // starts a line of its own; the next update shows it again.
  void erase();

 private:
  void refresh(std::uint64_t file_bytes, std::uint64_t text_bytes);
  void read_width();

  using clock = std::chrono::steady_clock;
  const std::int64_t& lines_;
  const std::int64_t& selected_;
  std::int64_t total_bytes_;
  std::FILE* out_;
  const char* unit_;
  std::size_t catalogues_ = 1, catalogues_done_ = 0;
  bool terminal_ = false;
  std::size_t width_ = 80;
  struct sigaction previous_winch_ {};
  bool shown_ = false;
  clock::time_point start_;
  clock::time_point next_;
};

}  // namespace hueprep
