/*
 * Builds the text of a progress report from its figures. The fields are laid out in display order,
 * each with a rank, then joined; while the line is too long, one rank after another is hidden and
 * the line joined again.
 */
#include "hueprep/progress/progress_line.h"

#include <cstdio>

namespace hueprep {
namespace {

// "12.3 MB", "1.29 GB": decimal units, as file sizes are usually quoted.
std::string bytes_text(double bytes) {
  char text[32];
  if (bytes >= 1e9)
    std::snprintf(text, sizeof text, "%.2f GB", bytes / 1e9);
  else
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  return text;
}

std::string count_text(std::int64_t count, const char* what) {
  return std::to_string(count) + ' ' + what;
}

}  // namespace

std::string progress_text(const progress_figures& f, std::size_t width) {
  struct field {
    std::string text;
    int rank;  // dropped in the order of decreasing rank
    bool shown = true;
  };
  // Seven is the most the code below adds: with a known size, several catalogues and compressed
  // text. A further field needs a larger array.
  field fields[7];
  int n = 0;
  // A size of zero takes the other branch too, which keeps the percentage from dividing by zero.
  if (f.total_bytes > 0) {
    char percent[16];
    // Padded to three digits, so the rest of the line does not shift when 9% becomes 10%.
    std::snprintf(percent, sizeof percent, "%3.0f%%",
                  100.0 * static_cast<double>(f.file_bytes) / static_cast<double>(f.total_bytes));
    fields[n++] = {percent, 0};
    fields[n++] = {bytes_text(static_cast<double>(f.file_bytes)) + " of " +
                       bytes_text(static_cast<double>(f.total_bytes)),
                   3};
  } else {
    // Without a size, the bytes read are all there is to show progress by.
    fields[n++] = {bytes_text(static_cast<double>(f.file_bytes)), 0};
  }
  if (f.catalogues > 1)
    fields[n++] = {
        std::to_string(f.catalogues_done) + "/" + std::to_string(f.catalogues) + " catalogues", 1};
  if (f.text_bytes != f.file_bytes)
    fields[n++] = {bytes_text(static_cast<double>(f.text_bytes)) + " of text", 5};
  fields[n++] = {count_text(f.lines, f.unit), 1};
  fields[n++] = {count_text(f.selected, "selected"), 2};
  // The rate is of text, not of file bytes: 400 MB of text in 5 seconds gives "80.0 MB/s", however
  // small the compressed file.
  const double rate = f.seconds > 0 ? static_cast<double>(f.text_bytes) / f.seconds : 0;
  fields[n++] = {bytes_text(rate) + "/s", 4};

  auto joined = [&] {
    std::string line = "hueprep: ";
    bool first = true;
    for (int k = 0; k < n; ++k) {
      if (!fields[k].shown) continue;
      if (!first) line += ", ";
      line += fields[k].text;
      first = false;
    }
    return line;
  };
  std::string line = joined();
  // Stops as soon as the line fits. Rank 1 takes the catalogue count and the line count together;
  // rank 0, the percentage or the bare byte count, is never hidden, only cut below.
  for (int rank = 5; rank > 0 && line.size() > width; --rank) {
    for (int k = 0; k < n; ++k)
      if (fields[k].rank == rank) fields[k].shown = false;
    line = joined();
  }
  if (line.size() > width) line.resize(width);
  return line;
}

}  // namespace hueprep
