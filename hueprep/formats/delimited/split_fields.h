#pragma once
// The fields of one record of delimited text: CSV as RFC 4180 has it
// (quoted fields, delimiters and doubled quotes inside them), TSV, and
// ECSV's space-delimited rows.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hueprep::delimited {

struct field {
  std::string_view text;  // without its quotes, a doubled quote made one
  bool quoted = false;
};

enum class split_status {
  complete,
  open_quote,  // the record ends inside a quoted field: it goes on in the next line
};

// Splits `record` (a line, without its line end; a CR at its end is taken
// as part of a CR LF line end) into `fields`, cleared first. A doubled quote
// inside a quoted field is written as one into `scratch`, which the field
// then points into (`scratch` is cleared and reserved first, so it does not
// move). With a blank as delimiter, runs of blanks separate fields and
// blanks at either end are no fields.
split_status split_fields(std::string_view record, char delimiter, std::vector<field>& fields,
                          std::string& scratch);

}  // namespace hueprep::delimited
