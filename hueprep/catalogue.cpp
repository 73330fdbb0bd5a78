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
#include "hueprep/source/catalogue_text.h"
#include "hueprep/text/free_format.h"
#include "hueprep/text/layout_reader.h"
#include "hueprep/text/slice_reader.h"

namespace hueprep {
namespace {

// The ten values stand in columns 164 to 218 of a line.
constexpr std::size_t slice_begin = 163;
constexpr std::size_t slice_end = 218;
catalogue_outcome read_failure(const char* reason) {
  catalogue_outcome o;
  o.status = catalogue_status::read_failed;
  o.reason = reason;  // a copy: the source that wrote it goes first
  return o;
}

// Whether a line holds nothing but blanks (a blank line, or one of spaces,
// tabs and a CR before its line end).
bool blank(std::string_view line) {
  for (const char c : line)
    if (c != ' ' && c != '\t' && c != '\r') return false;
  return true;
}

// What the selection makes of lines whose value slice does not hold ten
// numbers, counted from `first` (a run of blank lines is taken as one
// decision). True when the reading goes on.
struct bad_line_policy {
  bad_line_mode mode;
  catalogue_outcome& outcome;
  bool take(std::int64_t first, std::int64_t lines) {
    if (outcome.bad_lines == 0) outcome.first_bad_line = first;
    outcome.bad_lines += lines;
    switch (mode) {
      case bad_line_mode::stop:
        outcome.stopped_early = true;
        return false;
      case bad_line_mode::fail:
        outcome.status = catalogue_status::bad_line;
        return false;
      case bad_line_mode::skip:
        break;
    }
    return true;
  }
};

catalogue_outcome select_lines(line_reader& lines, float max_error, bad_line_mode on_bad_line,
                               colour_tables& tables, catalogue_counts& counts) {
  const error_limit limit(max_error);
  text::layout_reader layouts(10);
  text::slice_reader slices(10);
  catalogue_outcome outcome;
  bad_line_policy bad{on_bad_line, outcome};
  // Where the layout changes from line to line, the layout reader finds no
  // plan and costs its look-up: after many misses running it is tried on
  // every sixteenth line only, until it finds plans again.
  constexpr int misses_to_rest = 32;
  int layout_misses = 0;
  std::int64_t line_number = 0;
  // Blank lines are bad lines only when something follows them: a run of
  // them waits here for the next line that is not blank.
  std::int64_t blank_from = 0, blank_run = 0;
  std::string_view line;
  for (;;) {
    const line_status status = lines.next(line);
    if (status == line_status::failed) return read_failure(lines.failure());
    if (status == line_status::end) break;
    ++line_number;
    if (blank_run != 0) {
      if (blank(line)) {
        ++blank_run;
        continue;
      }
      if (!bad.take(blank_from, blank_run)) break;
      blank_run = 0;
    }
    float record[10];
    const char* slice = line.data() + std::min(line.size(), slice_begin);
    const char* slice_stop = line.data() + std::min(line.size(), slice_end);
    // The fast readers look at a whole window past the slice start, and at
    // the 8 bytes before it, all inside a full-length line: the layout
    // reader for a layout met before, the slice reader for any other. Most
    // objects fail on their errors, so those are converted first;
    // form_colours tests them again for the few that pass, which keeps it
    // whole for the general path.
    const bool windowed = line.size() >= slice_begin + text::slice_reader::window;
    const auto size = static_cast<std::size_t>(slice_stop - slice);
    auto errors_first = [&](const auto& reader) {
      record[1] = reader.value(1);
      record[3] = reader.value(3);
      if (u_error_beyond(record, limit)) return false;
      for (int k = 5; k < 10; k += 2) record[k] = reader.value(k);
      if (!errors_within(record, limit)) return false;
      for (int k = 0; k < 10; k += 2) record[k] = reader.value(k);
      return true;
    };
    const bool try_layouts = layout_misses < misses_to_rest || (counts.read & 15) == 0;
    if (windowed && try_layouts && layouts.find(slice, size)) {
      layout_misses = 0;
      ++counts.read;
      if (!errors_first(layouts)) continue;
    } else if (windowed && slices.find(slice, size)) {
      layout_misses += try_layouts;
      ++counts.read;
      if (!errors_first(slices)) continue;
    } else {
      if (line.size() <= slice_begin ||
          text::read_reals(slice, slice_stop, record, 10) != text::read_status::ok) {
        if (blank(line)) {
          blank_from = line_number;
          blank_run = 1;
        } else if (!bad.take(line_number, 1)) {
          break;
        }
        continue;
      }
      ++counts.read;
    }
    float colour[4], error[4];
    if (!form_colours(record, limit, colour, error)) continue;
    // Past the tables' end the objects are still counted, so that the
    // failure can say how many rows the catalogue needs.
    if (counts.selected < tables.rows) {
      std::memcpy(tables.var[counts.selected], colour, sizeof colour);
      std::memcpy(tables.err[counts.selected], error, sizeof error);
    }
    ++counts.selected;
  }
  // Wherever the reading ended: whether the tables held every object.
  if (outcome.status == catalogue_status::read && counts.selected > tables.rows)
    outcome.status = catalogue_status::too_many;
  return outcome;
}

// The reading buffer. The kernel copies the whole catalogue into it, which
// goes faster into a huge page than into 4 KB pages. One reading at a time.
constexpr std::size_t read_buffer_size = 256 * 1024;
char* read_buffer() {
  alignas(huge_page) static char buffer[read_buffer_size];
  static const int advised = ::madvise(buffer, sizeof buffer, MADV_HUGEPAGE);
  static_cast<void>(advised);
  return buffer;
}

// Keeps the progress line up to date as the line reader fills its buffer.
struct progress_hook {
  progress* shown;
  const catalogue_text* file;
  static void filled(void* context, std::uint64_t text_bytes) {
    const auto* hook = static_cast<const progress_hook*>(context);
    hook->shown->update(hook->file->file_bytes(), text_bytes);
  }
};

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
                                 catalogue_counts& counts, std::FILE* terminal,
                                 bad_line_mode on_bad_line) {
  counts = {};
  catalogue_text file(fd);
  if (!file.open()) return read_failure(file.failure());
  // The size, when the catalogue is a regular file, lets progress show a percentage.
  struct stat info;
  const bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  progress shown(counts.read, counts.selected, sized ? static_cast<std::int64_t>(info.st_size) : -1,
                 terminal);
  progress_hook hook{&shown, &file};
  line_reader lines(file.text(), read_buffer(), read_buffer_size, &progress_hook::filled, &hook);
  catalogue_outcome outcome = select_lines(lines, max_error, on_bad_line, tables, counts);
  outcome.empty = outcome.status == catalogue_status::read && lines.bytes_read() == 0;
  // A compressed stream is checked only as it is decompressed, so garbage
  // from a corrupt one can end the reading, or be refused as binary data,
  // before its check fails: then the rest of the stream is decompressed all
  // the same, and a stream that fails there fails for its own reason.
  const bool stopped = outcome.stopped_early || outcome.status == catalogue_status::bad_line;
  if ((stopped || file.found_binary()) && !file.rest_decompresses())
    return read_failure(file.text().failure());
  if (const char* notice = file.text().notice()) outcome.notice = notice;
  return outcome;
}

}  // namespace hueprep
