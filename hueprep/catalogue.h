#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "hueprep/selection.h"
#include "hueprep/tables.h"

namespace hueprep {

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
