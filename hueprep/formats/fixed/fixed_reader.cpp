#include "hueprep/formats/fixed/fixed_reader.h"

#include <cstdint>
#include <string_view>

#include "hueprep/base/ascii.h"
#include "hueprep/formats/fixed/fixed_columns.h"
#include "hueprep/formats/header_line.h"
#include "hueprep/formats/part_start.h"

namespace hueprep {
table_result read_fixed(line_reader& lines, record_sink& sink, std::uint64_t end,
                        bool past_byte_order_mark) {
  constexpr const char* bad_slice = "columns 164-218 do not hold ten numbers";
  fixed_columns columns;
  std::int64_t line_number = 0;
  const bool ids = sink.wants_ids();
  table_result result;
  result.first = result.last = lines.position();
  std::string_view line;
  for (;;) {
    const line_status status = lines.next(line);
    if (status == line_status::failed) {
      result.status = table_result::failed;
      result.reason = lines.failure();
      return result;
    }
    if (status == line_status::end) {
      result.last = lines.position();
      break;
    }
    // A line that starts at the part's end is the next part's.
    if (lines.line_start() >= end) {
      result.last = lines.line_start();
      break;
    }
    // The text's first line only; a part past it starts after its start.
    if (past_byte_order_mark) {
      past_byte_order_mark = false;
      if (lines.line_start() == 0) line = without_byte_order_mark(line);
    }
    result.units = ++line_number;
    if (sink.blanks_waiting()) {
      if (blank(line)) {
        sink.blank(line_number);
        continue;
      }
      if (!sink.settle_blanks(bad_slice)) return result;
    }
    float record[10];
    if (ids) sink.at(line_number, {});
    switch (columns.read(line, record, sink)) {
      case fixed_columns::result::read:
        // form_colours tests the errors again for the few that pass, which
        // keeps it whole for the general path.
        sink.add(record);
        break;
      case fixed_columns::result::turned_away:
        sink.count_only();
        break;
      case fixed_columns::result::bad:
        if (blank(line))
          sink.blank(line_number);
        else if (!sink.bad(line_number, bad_slice))
          return result;
        break;
    }
  }
  return result;
}

namespace {

recognition recognise(const catalogue_head& head, const ten_columns*) {
  const header_line& first = head.first;
  if (!first.found) return head.whole ? recognition::no : recognition::more;
  // A record of the survey's text, however long it goes on past the head;
  // a whole line shorter than column 218 is one as the reading pads it.
  if ((first.whole || first.line.size() >= fixed_columns::slice_end) &&
      fixed_columns::holds_ten_numbers(first.line))
    return recognition::yes;
  return first.whole ? recognition::no : recognition::more;
}

table_result read(reader_input& in, const table_request& request, record_sink& sink) {
  if (request.header_only) return {};
  line_reader lines(in.text, in.buffer, in.capacity, in.on_fill, in.context);
  if (!start_part(lines, in.begin)) return {table_result::failed, lines.failure()};
  return read_fixed(lines, sink, in.end, in.told_by_content);
}

}  // namespace

const catalogue_reader fixed_catalogue{catalogue_format::fixed,
                                       "fixed",
                                       "fixed-column text",
                                       false,
                                       true,
                                       "line",
                                       "lines",
                                       &recognise,
                                       &read};

}  // namespace hueprep
