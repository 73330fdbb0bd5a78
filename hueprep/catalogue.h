#pragma once
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "hueprep/tables.h"

namespace hueprep {

enum class catalogue_status { read, cannot_open, read_failed, too_many };

struct catalogue_counts {
  std::int64_t read = 0;      // lines whose ten numbers were read
  std::int64_t selected = 0;  // rows filled in the tables
};

// Reads the catalogue `name` and fills `tables` with the colours of the
// objects that pass the selection. Reading ends silently at the end of the
// file or at the first line whose value slice does not hold ten numbers.
// A long reading shows its progress on `terminal` unless that is nullptr.
catalogue_status read_catalogue(std::string_view name, float max_error, colour_tables& tables,
                                catalogue_counts& counts, std::FILE* terminal = nullptr);

}  // namespace hueprep
