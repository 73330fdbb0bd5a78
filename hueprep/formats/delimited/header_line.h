#pragma once
// Where a table of delimited text has its header row, for the detection of
// the format and for the reading alike: on the first line that is neither
// blank (spaces, tabs and CRs only) nor a comment ('#' first), after a UTF-8
// byte-order mark at the very start of the text. SkyServer's CSV begins
// "#Table1", ECSV its YAML header in comments, a table saved by a web form
// with a byte-order mark, and some with a blank line.
#include <string_view>
#include <vector>

#include "hueprep/formats/columns.h"

namespace hueprep::delimited {

constexpr std::string_view byte_order_mark = "\xef\xbb\xbf";

// `text` without a byte-order mark at its start.
constexpr std::string_view without_byte_order_mark(std::string_view text) {
  return text.starts_with(byte_order_mark) ? text.substr(byte_order_mark.size()) : text;
}

// Whether a line holds nothing but spaces, tabs and CRs.
bool blank_line(std::string_view line);

// Whether a line is a comment: one that begins with '#'. Comment lines are
// no rows, before the header row or after it.
constexpr bool comment_line(std::string_view line) { return line.starts_with('#'); }

// The lines of a text up to its header row, one at a time from the first.
class header_search {
 public:
  enum class line_kind { blank, comment, header };

  // What `line`, the text's next line (without its line feed), is. The
  // first line loses its byte-order mark here.
  line_kind next(std::string_view& line) {
    if (first_) {
      first_ = false;
      line = without_byte_order_mark(line);
    }
    return kind_of(line);
  }

  // What a line after the first is.
  static line_kind kind_of(std::string_view line) {
    if (comment_line(line)) return line_kind::comment;
    return blank_line(line) ? line_kind::blank : line_kind::header;
  }

 private:
  bool first_ = true;
};

// The columns a header row names: its fields split at `delimiter`, each
// name trimmed as values are. False when the row ends inside a quoted field.
bool header_columns(std::string_view line, char delimiter, std::vector<table_column>& columns);

}  // namespace hueprep::delimited
