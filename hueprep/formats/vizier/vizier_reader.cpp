/*
 * Recognizes a tab-separated table from the head of its text, and lays out its header and rows for
 * the shared text-table reader. tab_header wants a row that names the ten columns, then one line
 * of any content, then a line of dashes. When the table is read, tab_layout goes through the
 * header again from the lines and splits each row. Names and values are both cut by split_tabs, so
 * a field and its name have the same position.
 */
#include "hueprep/formats/vizier/vizier_reader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "hueprep/base/ascii.h"
#include "hueprep/formats/header_line.h"
#include "hueprep/formats/text_table.h"

namespace hueprep::vizier {
namespace {

// The fields are trimmed views into `line` and live no longer than its text. Empty fields are
// kept, so that a missing value does not shift those after it: two tabs in a row between a and b
// give three fields.
void split_tabs(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  if (line.ends_with('\r')) line.remove_suffix(1);
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(trimmed(line.substr(0, tab)));
    if (tab == std::string_view::npos) return;
    line.remove_prefix(tab + 1);
  }
}

void names_of(std::string_view line, std::vector<table_column>& columns) {
  std::vector<std::string_view> fields;
  split_tabs(line, fields);
  columns.clear();
  for (const std::string_view name : fields) columns.push_back({std::string(name)});
}

// Whether `line` is the dashes under the units: dashes, blanks and tabs.
bool dashes(std::string_view line) {
  // The first test turns away a blank line, the second a row of data: "---" passes, "-1.5" does
  // not.
  return line.find('-') != std::string_view::npos &&
         line.find_first_not_of("- \t") == std::string_view::npos;
}

class tab_layout final : public text_layout {
 public:
  // The dashes end the header, so no row is read ahead and has_first_row stays false. The columns
  // named on the command line go unused, as row_reader chooses among the names later.
  bool read_header(table_lines& lines, const ten_columns*, std::vector<table_column>& columns,
                   std::string& why) override {
    header_search search;
    std::string_view line;
    for (;;) {
      if (!take(lines, line, why)) return false;
      if (search.next(line) == header_search::line_kind::header) break;
    }
    // The names are copied into strings before the next line is taken, which may replace the text
    // under `line`.
    names_of(line, columns);
    // The units, then the dashes.
    if (!take(lines, line, why) || !take(lines, line, why)) return false;
    if (dashes(line)) return true;
    why = "no line of dashes under the header row and its units";
    return false;
  }

  bool split(std::string_view line, std::vector<std::string_view>& fields, std::string&) override {
    split_tabs(line, fields);
    return true;
  }

 private:
  static bool take(table_lines& lines, std::string_view& line, std::string& why) {
    const line_status got = lines.next(line);
    if (got == line_status::ok) return true;
    why = got == line_status::failed ? lines.failure()
                                     : "the header ends before its units and dashes";
    return false;
  }
};

// The header row and the two lines under it must be in the head: a head
// that ends before them is no VizieR table's (its header rows are short).
recognition tab_header(const catalogue_head& head, const ten_columns* named) {
  const header_line& first = head.first;
  if (!first.found) return head.whole ? recognition::no : recognition::more;
  // A row cut short by the head's end may lack names, so more text is asked for before it is
  // judged.
  if (!first.whole) return recognition::more;
  std::vector<table_column> names;
  names_of(first.line, names);
  if (!names_the_columns(names, named)) return recognition::no;
  const std::size_t after =
      static_cast<std::size_t>(first.line.data() - head.bytes.data()) + first.line.size() + 1;
  // A header row that ends the text without a line end puts `after` one past the size, where
  // substr would throw; the bound gives an empty view.
  head_lines lines(head.bytes.substr(std::min(after, head.bytes.size())), head.whole);
  std::string_view units, rule;
  return lines.next(units) && lines.next(rule) && dashes(rule) ? recognition::yes : recognition::no;
}

}  // namespace

const catalogue_reader vizier_catalogue{catalogue_format::vizier_tsv,
                                        "vizier_tsv",
                                        "a VizieR TSV table",
                                        true,
                                        true,
                                        "row",
                                        "rows",
                                        &tab_header,
                                        &read_layout<tab_layout>};

}  // namespace hueprep::vizier
