#pragma once
// Tables whose fields are separated by blanks, as astropy writes them by
// default (format 'ascii', 'ascii.basic'): comment lines, a header row of
// the names, then a row per object; or with the header in the first
// comment line that names the columns ('ascii.commented_header').
#include "hueprep/formats/catalogue_reader.h"

namespace hueprep::whitespace {

// Known by a header row, the first line that is neither blank nor a
// comment, whose names name the columns (text_table.h).
extern const catalogue_reader basic_catalogue;

// Known by a comment line before the first row whose names name the
// columns.
extern const catalogue_reader commented_header_catalogue;

}  // namespace hueprep::whitespace
