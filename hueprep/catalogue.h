#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "hueprep/tables.h"

namespace hueprep {

enum class catalogue_status { read, read_failed, too_many, bad_line };

// What a line whose value slice does not hold ten numbers does: end the
// reading there (the lines before it are used), be skipped, or fail the
// run. Blank lines at the end of the catalogue are no such lines.
enum class bad_line_mode { stop, skip, fail };

struct catalogue_counts {
  std::int64_t read = 0;      // lines whose ten numbers were read
  std::int64_t selected = 0;  // objects selected: rows filled in the tables, or more
                              // when they would not hold them all
};

struct catalogue_outcome {
  catalogue_status status = catalogue_status::read;
  // Reading ended at a line (first_bad_line) whose value slice does not
  // hold ten numbers, rather than at the end of the file.
  bool stopped_early = false;
  std::int64_t bad_lines = 0;       // such lines met (skipped, in skip mode)
  std::int64_t first_bad_line = 0;  // the first one's number, from 1
  bool empty = false;               // the catalogue holds no byte at all
  std::string reason;               // why the catalogue could not be read
  std::string notice;               // what was ignored at its end, worth a warning
};

// Opens the catalogue file `name` for reading: a descriptor, or -1 with
// errno set.
int open_catalogue(std::string_view name);

// Reads the catalogue on `fd` and fills `tables` with the colours of the
// objects that pass the selection. Reading ends at the end of the file or,
// as `on_bad_line` says, at the first line whose value slice does not hold
// ten numbers. When more objects pass than the tables hold, the reading
// goes on to count them, and the status says too_many. A long reading shows
// its progress on `terminal` unless that is nullptr.
catalogue_outcome read_catalogue(int fd, float max_error, colour_tables& tables,
                                 catalogue_counts& counts, std::FILE* terminal = nullptr,
                                 bad_line_mode on_bad_line = bad_line_mode::stop);

}  // namespace hueprep
