#pragma once
// The rows of a plain-text table whose lines are split by a layout of its
// own -- blanks, bars, tabs, the columns of a header -- read by the same
// rules as a CSV table's: the ten columns by name (columns.h), missing
// values (field_value.h), the markers of no measurement, fluxes and
// extinction (table_values.h), bad rows, blank lines and the --ids
// identifier.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hueprep/base/ascii.h"
#include "hueprep/formats/catalogue_reader.h"
#include "hueprep/formats/columns.h"
#include "hueprep/formats/record_sink.h"
#include "hueprep/source/line_reader.h"

namespace hueprep {

// A table's lines, for its layout: whole however long (up to a row's most),
// without the CR of a CR LF line end.
class table_lines {
 public:
  explicit table_lines(line_reader& lines) : lines_(lines) {}

  // The next line: ok, end, or failed with the reason in failure().
  line_status next(std::string_view& line);
  const std::string& failure() const { return failure_; }
  line_reader& reader() { return lines_; }

 private:
  line_reader& lines_;
  std::string long_line_;
  std::string failure_;
};

// How one format lays out its header and splits its rows into fields.
class text_layout {
 public:
  virtual ~text_layout() = default;

  // Reads the header from `lines`, through its last line, into `columns`:
  // false, with the reason in `why`, when there is none. A format whose
  // header is in comment lines (commented_header) sees its first row before
  // it knows the header ends, and keeps it in `first_row`, which starts at
  // `first_row_start` of the text.
  virtual bool read_header(table_lines& lines, const ten_columns* named,
                           std::vector<table_column>& columns, std::string& why) = 0;

  // Splits a row into `fields`, as many as the header has columns or not;
  // false, with the reason in `why`, when it cannot be split.
  virtual bool split(std::string_view line, std::vector<std::string_view>& fields,
                     std::string& why) = 0;

  // Whether a line among the rows is no row: a '#' comment.
  virtual bool comment(std::string_view line) const { return line.starts_with('#'); }

  // Whether `text` marks a missing value of column `column` beyond the
  // missing values of every table (an IPAC table's null row).
  virtual bool null_value(std::size_t column, std::string_view text) const {
    static_cast<void>(column);
    static_cast<void>(text);
    return false;
  }

  std::string first_row;
  std::uint64_t first_row_start = 0;
  bool has_first_row = false;
};

// Reads the table on `lines` laid out by `layout` into `sink`: of a part,
// the rows that start in [begin, end), numbered from 1 at the first.
table_result read_text_table(line_reader& lines, text_layout& layout, const table_request& request,
                             record_sink& sink, std::uint64_t begin = 0,
                             std::uint64_t end = no_end);

// A catalogue read through `Layout`: the reader every text layout's
// format hands to the readers' list.
template <class Layout>
table_result read_layout(reader_input& in, const table_request& request, record_sink& sink) {
  line_reader lines(in.text, in.buffer, in.capacity, in.on_fill, in.context);
  Layout layout;
  return read_text_table(lines, layout, request, sink, in.begin, in.end);
}

// Takes `lines` to the table's header row, the first that is neither blank
// nor a comment, into `line`: false, with the reason in `why`, when the
// text ends before it or cannot be read.
bool take_header_row(table_lines& lines, std::string_view& line, std::string& why);

// Whether `columns`, a header's names, name the ten columns: those named
// on the command line (`named`), or a naming convention's -- or several,
// or one twice, for the reading to report.
bool names_the_columns(const std::vector<table_column>& columns, const ten_columns* named);

// The lines of a catalogue's head one at a time, each without its line end
// and without a byte-order mark on the first; false when the head holds no
// more whole line (`whole`: the head is all of the text).
class head_lines {
 public:
  head_lines(std::string_view head, bool whole)
      : head_(without_byte_order_mark(head)), whole_(whole) {}
  bool next(std::string_view& line);
  // Whether the head ran out before a line could be told whole: more of the
  // text must be taken.
  bool ran_out() const { return ran_out_; }

 private:
  std::string_view head_;
  bool whole_;
  std::size_t at_ = 0;
  bool ran_out_ = false;
};

}  // namespace hueprep
