/*
 * Recognises and reads tables whose columns stand between bars. bar_header judges a catalogue by
 * its header row alone, while bar_layout gives the shared text-table reader its steps: read_header
 * takes the column names, split cuts a row and comment tells which lines are no rows. Names and
 * rows both go through split_bars, so a field's index in a row is the index of its column.
 */
#include "hueprep/formats/fixed_width/fixed_width_reader.h"

#include "hueprep/base/ascii.h"
#include "hueprep/formats/header_line.h"
#include "hueprep/formats/text_table.h"

namespace hueprep::fixed_width {
namespace {

// Splits `line` at its bars into trimmed fields; a bar at either end only
// closes the row.
void split_bars(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  if (line.ends_with('\r')) line.remove_suffix(1);
  line = trimmed(line);
  // At most one bar goes from each end, so an empty outer column survives: "|| 3 |" leaves "| 3",
  // which gives an empty field and "3".
  if (line.starts_with('|')) line.remove_prefix(1);
  if (line.ends_with('|')) line.remove_suffix(1);
  for (;;) {
    const std::size_t bar = line.find('|');
    fields.push_back(trimmed(line.substr(0, bar)));
    // The text after the last bar is a field too, so even an empty line gives one empty field.
    if (bar == std::string_view::npos) return;
    line.remove_prefix(bar + 1);
  }
}

// Whether `line` is a rule between the header and the rows: bars, dashes,
// equals and plus signs, with a dash or an equals sign. Asked of every
// row, which the first digit answers.
bool rule_line(std::string_view line) {
  bool ruled = false;
  for (const char c : line) {
    if (c == '-' || c == '=')
      ruled = true;
    else if (c != '|' && c != '+' && c != ' ' && c != '\t')
      return false;
  }
  // "|---|---|" is a rule; "|   |   |" has neither sign and stays a row of empty fields.
  return ruled;
}

bool names_of(std::string_view line, std::vector<table_column>& columns) {
  if (line.find('|') == std::string_view::npos) return false;
  std::vector<std::string_view> fields;
  split_bars(line, fields);
  columns.clear();
  // The names are copied because the fields are only views into the line.
  for (const std::string_view name : fields) columns.push_back({std::string(name)});
  return true;
}

class bar_layout final : public text_layout {
 public:
  bool read_header(table_lines& lines, const ten_columns*, std::vector<table_column>& columns,
                   std::string& why) override {
    std::string_view line;
    if (!take_header_row(lines, line, why)) return false;
    if (names_of(line, columns)) return true;
    why = "a header row without a bar ('|') between its names";
    return false;
  }

  bool split(std::string_view line, std::vector<std::string_view>& fields, std::string&) override {
    split_bars(line, fields);
    return true;
  }

  bool comment(std::string_view line) const override {
    return comment_line(line) || rule_line(line);
  }
};

recognition bar_header(const catalogue_head& head, const ten_columns* named) {
  const header_line& first = head.first;
  if (!first.found) return head.whole ? recognition::no : recognition::more;
  // A header row cut off by the end of the head could lack names, so more text is asked for before
  // judging it.
  if (!first.whole) return recognition::more;
  std::vector<table_column> names;
  return names_of(first.line, names) && names_the_columns(names, named) ? recognition::yes
                                                                        : recognition::no;
}

}  // namespace

const catalogue_reader fixed_width_catalogue{catalogue_format::fixed_width,
                                             "fixed_width",
                                             "a table of columns between bars",
                                             true,
                                             true,
                                             "row",
                                             "rows",
                                             &bar_header,
                                             &read_layout<bar_layout>};

}  // namespace hueprep::fixed_width
