#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace hueprep {

// What a progress line reports.
struct progress_figures {
  std::uint64_t file_bytes = 0;   // read from the file so far
  std::uint64_t text_bytes = 0;   // the text they gave (more, when compressed)
  std::int64_t total_bytes = -1;  // the file's size; -1 when unknown (a pipe)
  std::int64_t lines = 0;         // objects read: lines, or a table's rows
  std::int64_t selected = 0;
  double seconds = 0;          // since the reading began
  const char* unit = "lines";  // what `lines` counts: "lines", or "rows" for a table
  std::size_t catalogues = 1;  // catalogues read, and of them done
  std::size_t catalogues_done = 0;
};

// The progress line, "hueprep: 25%, 500.0 MB of 2.00 GB, 3.10 GB of text,
// 1234 lines (or rows), 56 selected, 80.0 MB/s" (and, of several catalogues,
// "12/3386 catalogues" after the percentage), in at most `width` characters: the
// least useful fields are dropped first (the text bytes, the rate, the bytes
// read, the selected count, the line count), and what still does not fit
// is cut.
std::string progress_text(const progress_figures& figures, std::size_t width);

}  // namespace hueprep
