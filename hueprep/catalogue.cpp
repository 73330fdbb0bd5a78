#include "hueprep/catalogue.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "hueprep/colours.h"
#include "hueprep/line_reader.h"
#include "hueprep/progress.h"
#include "hueprep/text/free_format.h"
#include "hueprep/text/layout_reader.h"

namespace hueprep {
namespace {

// The ten values stand in columns 164 to 218 of a line.
constexpr std::size_t slice_begin = 163;
constexpr std::size_t slice_end = 218;
catalogue_outcome select_lines(line_reader& lines, float max_error, colour_tables& tables,
                              catalogue_counts& counts) {
  const error_limit limit(max_error);
  text::layout_reader layouts(10);
  std::string_view line;
  for (;;) {
    const line_status status = lines.next(line);
    if (status == line_status::failed)
      return {catalogue_status::read_failed, false, std::strerror(lines.error())};
    if (status == line_status::end) return {};
    if (line.size() <= slice_begin) return {catalogue_status::read, true};
    float record[10];
    const char* slice = line.data() + slice_begin;
    const char* slice_stop = line.data() + std::min(line.size(), slice_end);
    // The layout reader looks at a whole window past the slice start, and
    // at the 8 bytes before it, all inside a full-length line. Most objects
    // fail on their errors, so those are converted first; form_colours tests
    // them again for the few that pass, which keeps it whole for the
    // general path.
    if (line.size() >= slice_begin + text::layout_reader::window &&
        layouts.find(slice, static_cast<std::size_t>(slice_stop - slice))) {
      ++counts.read;
      for (int k = 1; k < 10; k += 2) record[k] = layouts.value(k);
      if (!errors_within(record, limit)) continue;
      for (int k = 0; k < 10; k += 2) record[k] = layouts.value(k);
    } else {
      if (text::read_reals(slice, slice_stop, record, 10) != text::read_status::ok)
        return {catalogue_status::read, true};
      ++counts.read;
    }
    float colour[4], error[4];
    if (!form_colours(record, limit, colour, error)) continue;
    if (counts.selected == tables.rows) return {catalogue_status::too_many};
    std::memcpy(tables.var[counts.selected], colour, sizeof colour);
    std::memcpy(tables.err[counts.selected], error, sizeof error);
    ++counts.selected;
  }
}

// The reading buffer. The kernel copies the whole catalogue into it, which
// goes faster into a huge page than into 4 KB pages. One reading at a time.
char* read_buffer() {
  alignas(huge_page) static char buffer[line_reader::capacity];
  static const int advised = ::madvise(buffer, sizeof buffer, MADV_HUGEPAGE);
  static_cast<void>(advised);
  return buffer;
}

}  // namespace

int open_catalogue(std::string_view name) {
  // A name with a NUL byte names no file.
  if (name.find('\0') != std::string_view::npos) {
    errno = EINVAL;
    return -1;
  }
  const std::string path(name);
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

catalogue_outcome read_catalogue(int fd, float max_error, colour_tables& tables,
                                 catalogue_counts& counts, std::FILE* terminal) {
  counts = {};
  // The size, when the catalogue is a regular file, lets progress show a percentage.
  struct stat info;
  const bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  progress shown(counts, sized ? static_cast<std::int64_t>(info.st_size) : -1, terminal);
  line_reader lines(fd, read_buffer(), &shown);
  return select_lines(lines, max_error, tables, counts);
}

}  // namespace hueprep
