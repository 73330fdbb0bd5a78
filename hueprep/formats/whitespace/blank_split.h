#pragma once
// A line of a whitespace-delimited table (astropy's basic and
// commented_header) split into its fields: runs of blanks and tabs
// separate them; a field in double quotes may hold blanks, and a doubled
// quote inside stands for one.
#include <string>
#include <string_view>
#include <vector>

namespace hueprep::whitespace {

// Splits `line` into `fields`, which point into `line` or, for a quoted
// field with a doubled quote, into `scratch`. False when a quoted field
// does not end on the line.
bool split_blanks(std::string_view line, std::vector<std::string_view>& fields,
                  std::string& scratch);

}  // namespace hueprep::whitespace
