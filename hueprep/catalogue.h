#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "hueprep/tables.h"

namespace hueprep {

enum class catalogue_status { read, read_failed, too_many };

struct catalogue_counts {
  std::int64_t read = 0;      // lines whose ten numbers were read
  std::int64_t selected = 0;  // rows filled in the tables
};

struct catalogue_outcome {
  catalogue_status status = catalogue_status::read;
  // Reading ended at a line (number counts.read + 1) whose value slice does
  // not hold ten numbers, rather than at the end of the file.
  bool stopped_early = false;
  bool empty = false;  // the catalogue holds no byte at all
  std::string reason;  // why the catalogue could not be read
  std::string notice;  // what was ignored at its end, worth a warning
};

// Opens the catalogue file `name` for reading: a descriptor, or -1 with
// errno set.
int open_catalogue(std::string_view name);

// Reads the catalogue on `fd` and fills `tables` with the colours of the
// objects that pass the selection. Reading ends at the end of the file or at
// the first line whose value slice does not hold ten numbers. A long reading
// shows its progress on `terminal` unless that is nullptr.
catalogue_outcome read_catalogue(int fd, float max_error, colour_tables& tables,
                                 catalogue_counts& counts, std::FILE* terminal = nullptr);

}  // namespace hueprep
