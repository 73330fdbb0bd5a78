#pragma once
#include <string_view>
#include <vector>

#include "hueprep/formats/columns.h"

namespace hueprep::delimited {

// The columns a header row names: its fields split at `delimiter`, each
// name trimmed as values are. False when the row ends inside a quoted field.
bool header_columns(std::string_view line, char delimiter, std::vector<table_column>& columns);

}  // namespace hueprep::delimited
