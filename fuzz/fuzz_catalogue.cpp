// The catalogue reader on arbitrary file contents, compressed ones included:
// no crash, and the same counts and rows as a plain reading that decompresses
// the whole file, splits it into lines and reads each value slice with
// read_reals; a compressed stream that fails to decompress, or text that
// begins as no catalogue, is a read failure.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hueprep/formats/fits/fits_signature.h"
#include "hueprep/numbers/free_format.h"
#include "hueprep/select/colours.h"
#include "hueprep/select/read_catalogue.h"
#include "hueprep/source/compression.h"
#include "hueprep/source/foreign_formats.h"
#include "hueprep/source/text_check.h"
#include "memory_source.h"

namespace {

hueprep::colour_tables tables(hueprep::default_rows);

struct plain_result {
  std::int64_t read = 0, selected = 0;
};

plain_result plain_reading(const std::string& file, float max_error, bool skip) {
  const hueprep::error_limit limit(max_error);
  plain_result r;
  std::size_t start = 0;
  while (start < file.size()) {
    std::size_t end = file.find('\n', start);
    if (end == std::string::npos) end = file.size();
    const std::string line = file.substr(start, end - start);
    start = end + 1;
    if (line.size() <= 163) {
      if (skip) continue;
      break;
    }
    float record[10];
    const std::string slice = line.substr(163, 55);
    if (hueprep::numbers::read_reals(slice.data(), slice.data() + slice.size(), record, 10) !=
        hueprep::numbers::read_status::ok) {
      if (skip) continue;
      break;
    }
    ++r.read;
    float colour[4], error[4];
    if (!hueprep::form_colours(record, limit, colour, error)) continue;
    // The reader stored this object in row `selected`.
    if (r.selected < tables.rows &&
        (std::memcmp(tables.colours[r.selected], colour, sizeof colour) != 0 ||
         std::memcmp(tables.errors[r.selected], error, sizeof error) != 0))
      std::abort();
    ++r.selected;
  }
  return r;
}

// The whole text of the file, read without a second thread; false when the
// compressed stream is broken.
bool whole_text(const std::string& file, std::string& text) {
  const auto format =
      hueprep::detect_compression(reinterpret_cast<const unsigned char*>(file.data()),
                                  std::min(file.size(), hueprep::compression_magic_size));
  if (format == hueprep::compression::none) {
    text = file;
    return true;
  }
  memory_source compressed(file);
  const auto decompressor = hueprep::make_decompressor(format, compressed);
  char buffer[65536];
  std::ptrdiff_t n;
  while ((n = decompressor->read(buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  return n == 0;
}

// One reading of the catalogue on `fd` in `mode`, against the plain one.
void check(int fd, bool whole, const std::string& text, float max_error,
           hueprep::bad_line_mode mode) {
  if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
  hueprep::catalogue_counts counts;
  hueprep::reading_options options;
  options.on_bad_line = mode;
  options.format = hueprep::catalogue_format::fixed;
  const auto outcome = hueprep::read_catalogue(fd, max_error, tables, counts, options);
  if (!whole) {
    if (outcome.status != hueprep::catalogue_status::read_failed) std::abort();
    return;
  }
  // Text that begins as no catalogue is refused, whatever follows (a FITS
  // file too, read as text); so is text whose lines end in a CR alone.
  char reason[96];
  const auto* head = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t checked = std::min(text.size(), std::size_t{4096});
  if (text.starts_with(hueprep::fits::magic) || hueprep::foreign_format(head, checked) != nullptr ||
      hueprep::binary_fault(head, checked, reason, sizeof reason) != nullptr ||
      hueprep::line_end_fault(head, std::min(text.size(), hueprep::text_check::head_size)) !=
          nullptr) {
    if (outcome.status != hueprep::catalogue_status::read_failed) std::abort();
    return;
  }
  if (outcome.status != hueprep::catalogue_status::read) std::abort();
  if (counts.selected > counts.read) std::abort();
  const plain_result plain = plain_reading(text, max_error, mode == hueprep::bad_line_mode::skip);
  if (plain.read != counts.read || plain.selected != counts.selected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(float)) return 0;
  float max_error;
  std::memcpy(&max_error, data, sizeof max_error);
  const std::string file(reinterpret_cast<const char*>(data) + sizeof max_error,
                         size - sizeof max_error);

  const int fd = memfd_create("catalogue", 0);
  if (fd < 0 || write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size()))
    std::abort();
  std::string text;
  const bool whole = whole_text(file, text);
  for (const auto mode : {hueprep::bad_line_mode::stop, hueprep::bad_line_mode::skip})
    check(fd, whole, text, max_error, mode);
  close(fd);
  return 0;
}
