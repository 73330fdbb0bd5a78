#pragma once
// Tables of columns between bars, as astropy writes them ('ascii.fixed_width'):
// "| name | name |" over "|  1.5 |   3 |", the bars at the ends or not, a
// rule line of dashes under the header or not.
#include <string_view>
#include <vector>

#include "hueprep/formats/catalogue_reader.h"
#include "hueprep/formats/columns.h"

namespace hueprep::fixed_width {

// The names between the bars of `line`, a header row: false when it holds
// no bar.
bool names_of(std::string_view line, std::vector<table_column>& columns);

// Known by a header row, the first line that is neither blank nor a
// comment, whose fields between bars name the columns.
extern const catalogue_reader fixed_width_catalogue;

}  // namespace hueprep::fixed_width
