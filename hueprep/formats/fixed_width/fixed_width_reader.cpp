#include "hueprep/formats/fixed_width/fixed_width_reader.h"

#include "hueprep/base/ascii.h"
#include "hueprep/formats/header_line.h"
#include "hueprep/formats/text_table.h"

namespace hueprep::fixed_width {
namespace {

// Where a field of a line lies: [first, last) of it, blanks included.
struct span {
  std::size_t first, last;
};

// Where the fields of `line` lie between its bars; a bar at either end only
// closes the row. Without a bar at its start, the first field starts at
// the line's (a value wider than its name reaches left of it, as astropy
// reads a table written without bars at the ends).
void bar_spans(std::string_view line, std::vector<span>& spans) {
  spans.clear();
  std::size_t first = 0, last = line.size();
  if (line.ends_with('\r')) --last;
  std::size_t lead = 0;
  while (lead < last && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
  if (lead < last && line[lead] == '|') first = lead + 1;
  while (last > first && (line[last - 1] == ' ' || line[last - 1] == '\t')) --last;
  if (last > first && line[last - 1] == '|') --last;
  for (;;) {
    const std::size_t bar = line.substr(0, last).find('|', first);
    if (bar == std::string_view::npos) {
      spans.push_back({first, last});
      return;
    }
    spans.push_back({first, bar});
    first = bar + 1;
  }
}

// The fields of `line` at `spans`, trimmed; empty past the line's end.
void fields_at(std::string_view line, const std::vector<span>& spans,
               std::vector<std::string_view>& fields) {
  fields.clear();
  for (const span s : spans)
    fields.push_back(s.first < line.size() ? trimmed(line.substr(s.first, s.last - s.first))
                                           : std::string_view());
}

// Splits `line` at its bars into trimmed fields.
void split_bars(std::string_view line, std::vector<std::string_view>& fields) {
  std::vector<span> spans;
  bar_spans(line, spans);
  fields_at(line, spans, fields);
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

class bar_layout final : public text_layout {
 public:
  bool read_header(table_lines& lines, const ten_columns*, std::vector<table_column>& columns,
                   std::string& why) override {
    std::string_view line;
    if (!take_header_row(lines, line, why)) return false;
    if (names_of(line, columns)) {
      bar_spans(line, header_);
      return true;
    }
    why = "a header row without a bar ('|') between its names";
    return false;
  }

  bool split(std::string_view line, std::vector<std::string_view>& fields, std::string&) override {
    bar_spans(line, spans_);
    // A value that holds a bar splits its row into more fields than the
    // header has: where the row's bars stand where the header's do, and it
    // ends where the header does, its fields are at the header's places, as
    // astropy reads them.
    const bool at_header = spans_.size() > header_.size() &&
                           spans_.back().last == header_.back().last && bars_as_header(line);
    fields_at(line, at_header ? header_ : spans_, fields);
    return true;
  }

  bool comment(std::string_view line) const override {
    return comment_line(line) || rule_line(line);
  }

 private:
  // Whether `line` has a bar at each bar between the header's names.
  bool bars_as_header(std::string_view line) const {
    for (std::size_t k = 0; k + 1 < header_.size(); ++k) {
      const std::size_t at = header_[k].last;
      if (at >= line.size() || line[at] != '|') return false;
    }
    return true;
  }

  std::vector<span> header_;  // where the header row's names lie
  std::vector<span> spans_;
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

bool names_of(std::string_view line, std::vector<table_column>& columns) {
  if (line.find('|') == std::string_view::npos) return false;
  std::vector<std::string_view> fields;
  split_bars(line, fields);
  columns.clear();
  // The names are copied because the fields are only views into the line.
  for (const std::string_view name : fields) columns.push_back({std::string(name)});
  return true;
}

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
