/*
 * Reads tables whose fields are separated by blanks, with the column names either in a header row
 * or in a comment line. Each of the two formats pairs a test, which judges from the head of a
 * catalogue whether it is of that format, with a layout that finds the header and then splits the
 * rows. Tests and layouts take names through the same helpers, so quoting works alike in headers
 * and rows. A test can also ask for more bytes when the head ends too soon to decide.
 */
#include "hueprep/formats/whitespace/whitespace_reader.h"

#include "hueprep/base/ascii.h"
#include "hueprep/formats/header_line.h"
#include "hueprep/formats/text_table.h"
#include "hueprep/formats/whitespace/blank_split.h"

namespace hueprep::whitespace {
namespace {

// The names a line of a header holds: its fields split at blanks.
bool names_of(std::string_view line, std::vector<table_column>& columns) {
  std::vector<std::string_view> fields;
  std::string scratch;
  columns.clear();
  if (!split_blanks(line, fields, scratch)) return false;
  // The names are copied, since the views point into `line` or the local `scratch`, which is gone
  // on return.
  for (const std::string_view name : fields) columns.push_back({std::string(name)});
  return true;
}

// The names of a comment line, after its '#'.
bool comment_names(std::string_view line, std::vector<table_column>& columns) {
  // Blanks after the '#' are skipped by the split, so "#u g" and "# u g" both give u and g. The
  // line must not be empty.
  return names_of(line.substr(1), columns);
}

class blank_layout : public text_layout {
 public:
  bool split(std::string_view line, std::vector<std::string_view>& fields,
             std::string& why) override {
    if (split_blanks(line, fields, scratch_)) return true;
    why = "a quoted field that does not end";
    return false;
  }

 private:
  // Kept in the object because the fields of a row may point into it. The next split clears it, so
  // they hold only until then.
  std::string scratch_;
};

class basic_layout final : public blank_layout {
 public:
  // The wanted columns are ignored here: the header row is taken whatever names it holds.
  bool read_header(table_lines& lines, const ten_columns*, std::vector<table_column>& columns,
                   std::string& why) override {
    std::string_view line;
    if (!take_header_row(lines, line, why)) return false;
    if (names_of(line, columns)) return true;
    why = "a header row with an open quote";
    return false;
  }
};

class commented_layout final : public blank_layout {
 public:
  // The header is the first comment line before the first row that names
  // the columns, or else the first comment line (which names others: the
  // reading says what it holds).
  bool read_header(table_lines& lines, const ten_columns* named, std::vector<table_column>& columns,
                   std::string& why) override {
    header_search search;
    std::string_view line;
    std::vector<table_column> names;
    bool chosen = false, any = false;
    for (;;) {
      const line_status got = lines.next(line);
      if (got == line_status::failed) {
        why = lines.failure();
        return false;
      }
      if (got == line_status::end) break;
      const header_search::line_kind kind = search.next(line);
      if (kind == header_search::line_kind::blank) continue;
      if (kind == header_search::line_kind::header) {
        // The search has already taken this row from `lines`, so it is kept, with its start, or
        // its object would be lost.
        first_row.assign(line);
        first_row_start = lines.reader().line_start();
        has_first_row = true;
        break;
      }
      // Once a line has named the columns, later comments are passed over, but the loop runs on to
      // reach the first row. A comment with an open quote is skipped, not an error.
      if (chosen || !comment_names(line, names)) continue;
      const bool names_them = names_the_columns(names, named);
      // With "# made by hand" and then a line naming the columns, the first is held provisionally
      // and the second replaces it.
      if (!any || names_them) {
        columns = names;
        chosen = names_them;
        any = true;
      }
    }
    if (any) return true;
    why = "no header in a comment line before the first row";
    return false;
  }
};

recognition basic_header(const catalogue_head& head, const ten_columns* named) {
  const header_line& first = head.first;
  if (!first.found) return head.whole ? recognition::no : recognition::more;
  // A header line cut by the end of the head could lack its last names, so it is not judged yet.
  if (!first.whole) return recognition::more;
  std::vector<table_column> names;
  return names_of(first.line, names) && names_the_columns(names, named) ? recognition::yes
                                                                        : recognition::no;
}

recognition commented_header(const catalogue_head& head, const ten_columns* named) {
  head_lines lines(head.bytes, head.whole);
  std::string_view line;
  std::vector<table_column> names;
  while (lines.next(line)) {
    if (blank(line)) continue;
    if (!comment_line(line)) return recognition::no;
    if (comment_names(line, names) && names_the_columns(names, named)) return recognition::yes;
  }
  return lines.ran_out() ? recognition::more : recognition::no;
}

}  // namespace

const catalogue_reader basic_catalogue{catalogue_format::basic,
                                       "basic",
                                       "a table of blank-separated columns",
                                       true,
                                       true,
                                       "row",
                                       "rows",
                                       &basic_header,
                                       &read_layout<basic_layout>};
const catalogue_reader commented_header_catalogue{
    catalogue_format::commented_header,
    "commented_header",
    "a table of blank-separated columns with its header in a comment",
    true,
    true,
    "row",
    "rows",
    &commented_header,
    &read_layout<commented_layout>};

}  // namespace hueprep::whitespace
