/*
 * Turns a header row into named columns through split_fields; the list is left empty when the row
 * ends inside an open quote.
 */
#include "hueprep/formats/delimited/header_columns.h"

#include <string>

#include "hueprep/base/ascii.h"
#include "hueprep/formats/delimited/split_fields.h"

namespace hueprep::delimited {

bool header_columns(std::string_view line, char delimiter, std::vector<table_column>& columns) {
  std::vector<field> fields;
  std::string scratch;
  columns.clear();
  if (split_fields(line, delimiter, fields, scratch) != split_status::complete) return false;
  // Copied, since f.text may point into scratch, which ends with this call.
  for (const field& f : fields) columns.push_back({std::string(trimmed(f.text)), 1});
  return true;
}

}  // namespace hueprep::delimited
