#pragma once
// Where a catalogue's first record or a table's header row is, for the
// detection of the format and for the reading alike: on the first line that
// is neither blank (spaces, tabs and CRs only) nor a comment ('#' first),
// after a UTF-8 byte-order mark at the very start of the text. SkyServer's
// CSV begins "#Table1", ECSV its YAML header in comments, a table saved by a
// web form with a byte-order mark, and some with a blank line.
#include <string_view>

#include "hueprep/base/ascii.h"

namespace hueprep {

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
    return blank(line) ? line_kind::blank : line_kind::header;
  }

 private:
  bool first_ = true;
};

// The header line of a head of text (all of the text when `whole_text`).
struct header_line {
  bool found = false;  // false: the head holds only blank and comment lines
  bool whole = false;  // the line ends within the head
  std::string_view line;
  bool comments = false;  // a comment line comes before it (or, not found, in the head)
};
header_line find_header_line(std::string_view head, bool whole_text);

}  // namespace hueprep
