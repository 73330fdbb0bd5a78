#include "hueprep/formats/catalogue_format.h"

#include <vector>

#include "hueprep/formats/delimited/header_line.h"
#include "hueprep/source/foreign_formats.h"

namespace hueprep {
namespace {

// Whether `line`, split at `delimiter` into ten fields or more, is a header
// row: one that names the columns of a naming convention, or any, when the
// columns are named on the command line.
bool names_columns(std::string_view line, char delimiter, const ten_columns* named) {
  std::vector<table_column> header;
  if (!delimited::header_columns(line, delimiter, header) || header.size() < 10) return false;
  // Columns named on the command line say that the catalogue is a table:
  // a header row without them is for the reading to report.
  if (named != nullptr) return true;
  chosen_columns chosen;
  const column_choice choice = choose_columns(header, nullptr, chosen);
  // Several conventions at once is still a header: the choice is the user's.
  return choice == column_choice::chosen || choice == column_choice::several_known;
}

}  // namespace

bool parse_format(std::string_view word, catalogue_format& format) {
  static constexpr std::pair<std::string_view, catalogue_format> words[] = {
      {"auto", catalogue_format::automatic}, {"fixed", catalogue_format::fixed},
      {"csv", catalogue_format::csv},        {"tsv", catalogue_format::tsv},
      {"ecsv", catalogue_format::ecsv},      {"fits", catalogue_format::fits},
  };
  for (const auto& [name, value] : words) {
    if (word == name) {
      format = value;
      return true;
    }
  }
  return false;
}

catalogue_format tell_format(std::string_view head, const ten_columns* named) {
  if (head.starts_with(fits_magic)) return catalogue_format::fits;
  if (delimited::without_byte_order_mark(head).starts_with("# %ECSV"))
    return catalogue_format::ecsv;
  // The header line, whole within the head.
  delimited::header_search search;
  for (std::size_t start = 0;;) {
    const std::size_t end = head.find('\n', start);
    if (end == std::string_view::npos) return catalogue_format::fixed;
    std::string_view line = head.substr(start, end - start);
    if (search.next(line) == delimited::header_search::line_kind::header) {
      if (names_columns(line, ',', named)) return catalogue_format::csv;
      if (names_columns(line, '\t', named)) return catalogue_format::tsv;
      return catalogue_format::fixed;
    }
    start = end + 1;
  }
}

}  // namespace hueprep
