#pragma once
// Tables of columns between bars, as astropy writes them ('ascii.fixed_width'):
// "| name | name |" over "|  1.5 |   3 |", the bars at the ends or not, a
// rule line of dashes under the header or not.
#include "hueprep/formats/catalogue_reader.h"

namespace hueprep::fixed_width {

// Known by a header row, the first line that is neither blank nor a
// comment, whose fields between bars name the columns.
extern const catalogue_reader fixed_width_catalogue;

}  // namespace hueprep::fixed_width
