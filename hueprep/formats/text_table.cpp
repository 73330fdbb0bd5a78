/*
 * Turns the lines of a plain-text table into records for a sink, leaving the header's form and the
 * splitting of rows to a layout. Lines are first made whole and stripped of their CR; the header
 * then fixes which field feeds each raw value, and each later line is split, parsed field by field
 * and converted. A table can be read in parts: a row belongs to the part in which its line starts,
 * so neighbouring parts neither share nor lose one. The header is read for each part, before the
 * move to the part's beginning, since the positions of the columns come from it.
 */
#include "hueprep/formats/text_table.h"

#include <cstdio>

#include "hueprep/base/ascii.h"
#include "hueprep/formats/field_value.h"
#include "hueprep/formats/header_line.h"
#include "hueprep/formats/part_start.h"
#include "hueprep/formats/table_values.h"

namespace hueprep {
namespace {

// A row may hold this much text, as a CSV row may.
constexpr std::size_t most_row = 64 << 20;

}  // namespace

// The line is a view: of the reader's own text, or of long_line_ when the line was cut and had to
// be joined, so it must be used before the next call.
line_status table_lines::next(std::string_view& line) {
  const line_status got = lines_.next(line);
  if (got == line_status::failed) failure_ = lines_.failure();
  if (got != line_status::ok) return got;
  if (lines_.cut()) {
    long_line_.assign(line);
    switch (lines_.rest(long_line_, most_row)) {
      case line_reader::rest_status::whole:
        line = long_line_;
        break;
      case line_reader::rest_status::too_long:
        failure_ = "a line longer than 64 MiB, the most a row may hold";
        return line_status::failed;
      case line_reader::rest_status::failed:
        failure_ = lines_.failure();
        return line_status::failed;
    }
  }
  // Done after the joining, since the CR of a cut line comes only with its last piece.
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line_status::ok;
}

bool take_header_row(table_lines& lines, std::string_view& line, std::string& why) {
  header_search search;
  for (;;) {
    const line_status got = lines.next(line);
    if (got != line_status::ok) {
      why = got == line_status::failed ? lines.failure() : "no header row";
      return false;
    }
    if (search.next(line) == header_search::line_kind::header) return true;
  }
}

// Ambiguous names count as a match here, so that the table is still taken for this format and the
// reading can give the exact reason. Fewer than ten columns can never name ten.
bool names_the_columns(const std::vector<table_column>& columns, const ten_columns* named) {
  if (columns.size() < 10) return false;
  chosen_columns chosen;
  const column_choice choice = choose_columns(columns, named, chosen);
  return choice == column_choice::chosen || choice == column_choice::several_known ||
         choice == column_choice::ambiguous;
}

// With a head of "a\nb", the first call gives "a". The second gives "b" if the head is the whole
// text; otherwise it fails and sets ran_out_, because more of "b" may follow.
bool head_lines::next(std::string_view& line) {
  if (at_ >= head_.size() && (at_ > 0 || whole_)) {
    ran_out_ = !whole_;
    return false;
  }
  const std::size_t end = head_.find('\n', at_);
  if (end == std::string_view::npos && !whole_) {
    ran_out_ = true;
    return false;
  }
  const std::size_t stop = end == std::string_view::npos ? head_.size() : end;
  line = head_.substr(at_, stop - at_);
  if (line.ends_with('\r')) line.remove_suffix(1);
  // May lie one past the end after a last line without a line end; the test at the top stops the
  // next call before at_ is used to search.
  at_ = stop + 1;
  return true;
}

namespace {

class row_reader {
 public:
  row_reader(line_reader& lines, text_layout& layout, record_sink& sink)
      : raw_(lines), lines_(lines), layout_(layout), sink_(sink) {}

  // Goes from header to columns to plan to rows, each step needing the one before. The result's
  // first and last bound the text this part covered, and units counts its rows.
  table_result read(const table_request& request, std::uint64_t begin, std::uint64_t end) {
    std::string why;
    if (!layout_.read_header(lines_, request.columns, header_, why))
      return {table_result::failed, why};
    chosen_columns chosen;
    switch (choose_table_columns(header_, request, chosen)) {
      case column_choice::chosen:
        break;
      case column_choice::absent:
      case column_choice::ambiguous:
        return {table_result::failed, chosen.message};
      case column_choice::none_known:
      // Kept apart from a failure, so that the caller can tell a table with unrecognised names
      // from one that cannot be read.
      case column_choice::several_known:
        return {table_result::columns_unknown, chosen.message};
    }
    if (chosen_by_a_convention(request) && request.chosen_by_convention)
      request.chosen_by_convention(chosen_list(chosen));
    if (sink_.wants_ids()) {
      // Of the negative positions only -2 is an error; with another, the reading goes on and the
      // sink gets an empty identifier for each row.
      id_position_ = choose_id_column(header_, request.id_column, why);
      if (id_position_ == -2) return {table_result::failed, why};
      if (id_position_ >= 0) sink_.identifier_found();
    }
    for (std::size_t k = 0; k < 10; ++k)
      position_[k] = static_cast<std::size_t>(chosen.position[k]);
    plan_ = plan_values(chosen, request);
    for (int b = 0; b < 5; ++b)
      if (chosen.extinction_position[b] >= 0)
        position_[extinction_place(b)] = static_cast<std::size_t>(chosen.extinction_position[b]);
    table_result result;
    // The columns are already checked and reported by now, so a request for the header alone still
    // finds their faults.
    if (request.header_only) return result;
    end_ = end;
    // The line after the header the layout had to read to find its end is
    // this part's when it starts in it. A part that ends before it holds
    // no row: the rows start there, where the next part's first begins.
    if (layout_.has_first_row && layout_.first_row_start >= end) {
      // An empty range, first equal to last, marks a part without rows.
      result.first = result.last = layout_.first_row_start;
      return result;
    }
    // The layout has already consumed this row from the lines, so it must be taken from the
    // layout's copy. When it starts before begin, it is an earlier part's and is left out here.
    const bool first_line = layout_.has_first_row && layout_.first_row_start >= begin;
    if (!start_part(raw_, begin)) return {table_result::failed, raw_.failure()};
    result.first = first_line ? layout_.first_row_start : raw_.position();
    std::int64_t row = 0;
    if (first_line && !layout_.comment(layout_.first_row) && !take_row(++row, layout_.first_row)) {
      result.units = row;
      result.last = raw_.position();
      return result;
    }
    read_rows(row, result);
    return result;
  }

 private:
  // Goes on counting from `row`, which is 1 when the layout's kept first row was already taken,
  // else 0.
  void read_rows(std::int64_t row, table_result& result) {
    for (;;) {
      std::string_view line;
      const line_status got = lines_.next(line);
      if (got == line_status::failed) {
        result.status = table_result::failed;
        result.reason = lines_.failure();
        return;
      }
      if (got == line_status::end) {
        result.last = raw_.position();
        result.units = row;
        return;
      }
      // A line that starts at the part's end is the next part's.
      if (raw_.line_start() >= end_) {
        // The line's start, not the reader's position, which is already past it. With end_ at
        // 1000, a line starting at 999 is read here to its end, and one starting at 1000 is left.
        result.last = raw_.line_start();
        result.units = row;
        return;
      }
      // Skipped before the count goes up: a comment has no row number, while a blank line does.
      if (layout_.comment(line)) continue;
      if (!take_row(++row, line)) {
        result.units = row;
        result.last = raw_.position();
        return;
      }
    }
  }

  // Reads row `row` into the sink: false when the reading ends at it.
  bool take_row(std::int64_t row, std::string_view line) {
    if (blank(line)) {
      sink_.blank(row);
      return true;
    }
    // Blank lines are held back until a row with text follows, and only then judged; those at the
    // table's end never get here.
    if (sink_.blanks_waiting() && !sink_.settle_blanks("a blank line")) return false;
    if (!layout_.split(line, fields_, why_)) return sink_.bad(row, why_.c_str());
    if (fields_.size() != header_.size()) {
      char why[160];
      std::snprintf(why, sizeof why, "%zu fields where the header has %zu", fields_.size(),
                    header_.size());
      return sink_.bad(row, why);
    }
    // Every field is read first, as a CSV row's are: a bad one is a bad row
    // whatever else the row holds.
    bool missing = false;
    // Without extinction only the first ten positions are looked at, so the last five may stay
    // unset.
    const int places = raw_places(plan_);
    for (int k = 0; k < places; ++k) {
      const std::size_t position = position_[k];
      const std::string_view text = fields_[position];
      // Asked before the parsing, since a layout's null text need not be a number. The loop goes
      // on after a missing value because a later field may still make the row bad.
      if (layout_.null_value(position, trimmed(text))) {
        missing = true;
        continue;
      }
      switch (read_raw_field(plan_, k, text, read_)) {
        case value_status::ok:
          break;
        case value_status::missing:
          missing = true;
          break;
        case value_status::bad: {
          char why[160];
          // The precisions keep the message within the buffer: 60 and 40 characters at most, plus
          // the fixed words. The text is copied because a string_view need not end in a NUL.
          std::snprintf(why, sizeof why, "%.60s is no number: '%.40s'",
                        header_[position].name.c_str(), std::string(text).c_str());
          return sink_.bad(row, why);
        }
      }
    }
    // Tested only after the loop, so a row that is both bad and missing a value is reported as
    // bad.
    if (missing) {
      sink_.count_only();
      return true;
    }
    if (sink_.wants_ids())
      sink_.at(row, id_position_ >= 0 ? trimmed(fields_[static_cast<std::size_t>(id_position_)])
                                      : std::string_view());
    float values[10];
    read_raw_values(plan_, read_, sink_, values);
    return true;
  }

  // The same reader as the one inside lines_: lines are taken through lines_, which joins cut
  // ones, and positions are asked of raw_.
  line_reader& raw_;
  table_lines lines_;
  text_layout& layout_;
  record_sink& sink_;
  std::uint64_t end_ = no_end;
  std::vector<table_column> header_;
  // The fields of the ten values, then of the extinction when it is taken off.
  std::size_t position_[15] = {};
  value_plan plan_;
  raw_values read_;  // the row's values, as read
  int id_position_ = -1;
  // Views, not copies: a row must be finished with before the next line is read. The vector is
  // kept between rows to reuse its storage.
  std::vector<std::string_view> fields_;
  std::string why_;
};

}  // namespace

table_result read_text_table(line_reader& lines, text_layout& layout, const table_request& request,
                             record_sink& sink, std::uint64_t begin, std::uint64_t end) {
  row_reader reader(lines, layout, sink);
  return reader.read(request, begin, end);
}

}  // namespace hueprep
