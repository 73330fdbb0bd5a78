// The catalogue reader on arbitrary file contents: no crash, and the same
// counts and rows as a plain reading that splits the whole file into lines
// first and reads each value slice with read_reals.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hueprep/catalogue.h"
#include "hueprep/colours.h"
#include "hueprep/text/free_format.h"

namespace {

hueprep::colour_tables tables(hueprep::default_rows);

struct plain_result {
  std::int64_t read = 0, selected = 0;
};

plain_result plain_reading(const std::string& file, float max_error) {
  const hueprep::error_limit limit(max_error);
  plain_result r;
  std::size_t start = 0;
  while (start < file.size()) {
    std::size_t end = file.find('\n', start);
    if (end == std::string::npos) end = file.size();
    const std::string line = file.substr(start, end - start);
    start = end + 1;
    if (line.size() <= 163) break;
    float record[10];
    const std::string slice = line.substr(163, 55);
    if (hueprep::text::read_reals(slice.data(), slice.data() + slice.size(), record, 10) !=
        hueprep::text::read_status::ok)
      break;
    ++r.read;
    float colour[4], error[4];
    if (!hueprep::form_colours(record, limit, colour, error)) continue;
    // The reader stored this object in row `selected`.
    if (r.selected < tables.rows &&
        (std::memcmp(tables.var[r.selected], colour, sizeof colour) != 0 ||
         std::memcmp(tables.err[r.selected], error, sizeof error) != 0))
      std::abort();
    ++r.selected;
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(float)) return 0;
  float max_error;
  std::memcpy(&max_error, data, sizeof max_error);
  const std::string file(reinterpret_cast<const char*>(data) + sizeof max_error, size - sizeof max_error);

  const int fd = memfd_create("catalogue", 0);
  if (fd < 0 || write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) std::abort();
  if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
  hueprep::catalogue_counts counts;
  const auto outcome = hueprep::read_catalogue(fd, max_error, tables, counts);
  close(fd);
  if (outcome.status != hueprep::catalogue_status::read) std::abort();
  if (counts.selected > counts.read) std::abort();
  const plain_result plain = plain_reading(file, max_error);
  if (plain.read != counts.read || plain.selected != counts.selected) std::abort();
  return 0;
}
