#include "hueprep/formats/ipac/ipac_reader.h"

#include <string>
#include <vector>

#include "hueprep/base/ascii.h"
#include "hueprep/formats/text_table.h"

namespace hueprep::ipac {
namespace {

constexpr bool keyword_line(std::string_view line) { return line.starts_with('\\'); }

// The positions of the bars of a header row: the columns lie between them.
std::vector<std::size_t> bars_of(std::string_view line) {
  std::vector<std::size_t> bars;
  for (std::size_t at = line.find('|'); at != std::string_view::npos; at = line.find('|', at + 1))
    bars.push_back(at);
  return bars;
}

// Field k of `line` between the bars, trimmed; empty past the line's end.
std::string_view between(std::string_view line, const std::vector<std::size_t>& bars,
                         std::size_t k) {
  if (bars[k] + 1 >= line.size()) return {};
  return trimmed(line.substr(bars[k] + 1, bars[k + 1] - bars[k] - 1));
}

// Whether `type` begins the name `word`: IPAC lets a type be written as
// any beginning of its name ("doub", "i"), as astropy reads it.
bool abbreviates(std::string_view type, std::string_view word) {
  return !type.empty() && type.size() <= word.size() &&
         same_ignoring_case(type, word.substr(0, type.size()));
}

// Whether `type`, of a header's type row, is a type of numbers: int, long,
// float, double, real or their beginnings; char and date ("da...", as "d"
// alone is double) are not.
bool numeric_type(std::string_view type) {
  return type.empty() ||
         !(ascii_lower(type[0]) == 'c' || (type.size() >= 2 && abbreviates(type, "date")));
}

// Whether a header row's fields are all IPAC types (or blank).
bool type_row(std::string_view line, const std::vector<std::size_t>& bars) {
  if (bars_of(line) != bars) return false;
  for (std::size_t k = 0; k + 1 < bars.size(); ++k) {
    const std::string_view type = between(line, bars, k);
    bool known = type.empty();
    for (const char* word :
         {"integer", "long", "float", "double", "real", "char", "date", "string"})
      known = known || abbreviates(type, word);
    if (!known) return false;
  }
  return true;
}

class ipac_layout final : public text_layout {
 public:
  bool read_header(table_lines& lines, const ten_columns*, std::vector<table_column>& columns,
                   std::string& why) override {
    std::string_view line;
    bool first = true;
    for (;;) {
      const line_status got = lines.next(line);
      if (got != line_status::ok) {
        why = got == line_status::failed ? lines.failure() : "no header row";
        return false;
      }
      if (first) line = without_byte_order_mark(line);
      first = false;
      if (!keyword_line(line) && !blank(line)) break;
    }
    if (!line.starts_with('|') || (bars_ = bars_of(line)).size() < 2) {
      why = "no header row of names between bars ('|') after the keywords";
      return false;
    }
    columns.clear();
    for (std::size_t k = 0; k + 1 < bars_.size(); ++k)
      columns.push_back({std::string(between(line, bars_, k))});
    // The type, unit and null rows follow, each optional; the first line
    // that is no header row is the first row.
    nulls_.assign(columns.size(), "null");
    for (int extra = 1; extra <= 3; ++extra) {
      const line_status got = lines.next(line);
      if (got == line_status::failed) {
        why = lines.failure();
        return false;
      }
      if (got == line_status::end) return true;
      if (!line.starts_with('|')) {
        first_row.assign(line);
        first_row_start = lines.reader().line_start();
        has_first_row = true;
        return true;
      }
      for (std::size_t k = 0; k < columns.size(); ++k) {
        const std::string_view field = between(line, bars_, k);
        if (extra == 1) columns[k].numeric = numeric_type(field);
        if (extra == 3) nulls_[k].assign(field);
      }
    }
    return true;
  }

  bool split(std::string_view line, std::vector<std::string_view>& fields,
             std::string& why) override {
    fields.clear();
    // A value under a bar, or past the last, belongs to no column.
    for (std::size_t k = 0; k < bars_.size(); ++k) {
      const std::size_t from = bars_[k], to = k + 1 < bars_.size() ? bars_[k + 1] : line.size();
      if (from < line.size() && !blank(line.substr(from, k + 1 < bars_.size() ? 1 : to - from))) {
        why = "text under the header's bar at byte " + std::to_string(from + 1) +
              (k + 1 < bars_.size() ? "" : " or after it");
        return false;
      }
      if (k + 1 < bars_.size()) fields.push_back(between(line, bars_, k));
    }
    return true;
  }

  bool comment(std::string_view line) const override { return keyword_line(line); }

  bool null_value(std::size_t column, std::string_view text) const override {
    return !nulls_[column].empty() && text == nulls_[column];
  }

 private:
  std::vector<std::size_t> bars_;
  std::vector<std::string> nulls_;
};

recognition ipac_header(const catalogue_head& head, const ten_columns*) {
  head_lines lines(head.bytes, head.whole);
  std::string_view line;
  bool keywords = false;
  while (lines.next(line)) {
    if (blank(line)) continue;
    if (keyword_line(line)) {
      keywords = true;
      continue;
    }
    if (!line.starts_with('|')) return recognition::no;
    const std::vector<std::size_t> bars = bars_of(line);
    if (bars.size() < 2) return recognition::no;
    // Keywords before the bars, or a row of types under the names, tell an
    // IPAC table from one of astropy's columns between bars.
    if (keywords) return recognition::yes;
    if (!lines.next(line)) break;
    return type_row(line, bars) ? recognition::yes : recognition::no;
  }
  return lines.ran_out() ? recognition::more : recognition::no;
}

}  // namespace

const catalogue_reader ipac_catalogue{
    catalogue_format::ipac,   "ipac", "an IPAC table", true, true, "row", "rows", &ipac_header,
    &read_layout<ipac_layout>};

}  // namespace hueprep::ipac
