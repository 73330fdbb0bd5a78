#include "hueprep/formats/delimited/delimited_reader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "hueprep/base/ascii.h"
#include "hueprep/formats/delimited/ecsv_arrays.h"
#include "hueprep/formats/delimited/header_columns.h"
#include "hueprep/formats/delimited/plain_split.h"
#include "hueprep/formats/delimited/quote_scan.h"
#include "hueprep/formats/delimited/split_fields.h"
#include "hueprep/formats/errors_first.h"
#include "hueprep/formats/field_value.h"
#include "hueprep/formats/header_line.h"
#include "hueprep/formats/part_start.h"
#include "hueprep/formats/table_values.h"

namespace hueprep::delimited {
namespace {

// A record may hold this much text: more is no row of a table but a fault
// (a quote that never ends, say), and fails the reading with its reason.
constexpr std::size_t most_record = 64 << 20;
constexpr const char* most_record_text = "64 MiB";

// The value of a top-level "delimiter:" line of an ECSV header, when `line`
// (without its "# ") is one: its one character, quoted or not.
bool ecsv_delimiter(std::string_view line, char& delimiter) {
  if (!line.starts_with("delimiter:")) return false;
  std::string_view value = line.substr(10);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.remove_suffix(1);
  if (value.size() == 3 && (value[0] == '\'' || value[0] == '"') && value[2] == value[0])
    value = value.substr(1, 1);
  if (value.size() != 1) return false;
  delimiter = value[0];
  return true;
}

class table_reader {
 public:
  table_reader(line_reader& lines, text_table kind, record_sink& sink)
      : lines_(lines), sink_(sink), delimiter_(kind == text_table::tsv ? '\t' : ',') {
    ecsv_ = kind == text_table::ecsv;
    if (ecsv_) delimiter_ = ' ';
  }

  table_result read(const table_request& request, std::uint64_t begin, std::uint64_t end) {
    table_result result;
    if (!read_header(result)) return result;
    end_ = end;
    chosen_columns chosen;
    switch (choose_table_columns(header_, request, chosen)) {
      case column_choice::chosen:
        break;
      case column_choice::absent:
      case column_choice::ambiguous:
        return {table_result::failed, chosen.message};
      case column_choice::none_known:
      case column_choice::several_known:
        return {table_result::columns_unknown, chosen.message};
    }
    if (chosen_by_a_convention(request) && request.chosen_by_convention)
      request.chosen_by_convention(chosen_list(chosen));
    if (sink_.wants_ids()) {
      std::string why;
      id_position_ = choose_id_column(header_, request.id_column, why);
      if (id_position_ == -2) return {table_result::failed, why};
      if (id_position_ >= 0) sink_.identifier_found();
    }
    for (int k = 0; k < 10; ++k) {
      position_[k] = static_cast<std::size_t>(chosen.position[k]);
      names_[k] = &header_[position_[k]].name;
      element_[k] = chosen.columns[static_cast<std::size_t>(k)].element;
    }
    plan_ = plan_values(chosen, request);
    for (int b = 0; b < 5; ++b) {
      if (chosen.extinction_position[b] < 0) continue;
      position_[10 + b] = static_cast<std::size_t>(chosen.extinction_position[b]);
      names_[10 + b] = &header_[position_[10 + b]].name;
      element_[10 + b] = chosen.extinction[static_cast<std::size_t>(b)].element;
    }
    if (request.header_only) return result;
    // A later part's rows start at its first line, past the header.
    if (!start_part(lines_, begin)) return {table_result::failed, lines_.failure()};
    // A bad row that ends the reading is the sink's to tell; the result
    // tells only of text that could not be read.
    result.first = result.last = lines_.position();
    read_rows(result);
    return result;
  }

 private:
  enum class record_status { record, end, failed };

  // A failure at row `row` of the part (the header row is row 0): the
  // reason after its name, which the join tells in the catalogue's numbers.
  void fail_at(std::int64_t row, const std::string& reason) {
    failure_ = row == 0 ? "the header row " + reason : reason;
    failure_at_ = row;
  }

  // Makes `line`, just handed out by the line reader, whole where the
  // reader's buffer cut it: the whole line is gathered in long_line_. False,
  // with the reason in failure_, when it cannot be read or is longer than a
  // record may be.
  bool make_whole(std::string_view& line, std::int64_t row) {
    if (!lines_.cut()) return true;
    long_line_.assign(line);
    switch (lines_.rest(long_line_, most_record)) {
      case line_reader::rest_status::whole:
        line = long_line_;
        return true;
      case line_reader::rest_status::too_long:
        fail_at(row,
                std::string("is longer than ") + most_record_text + ", the most a row may hold");
        return false;
      case line_reader::rest_status::failed:
        break;
    }
    failure_ = lines_.failure();
    return false;
  }

  // The next record, row `row`: a line that is no comment, or several lines
  // when a quoted field holds line ends, split into its fields.
  record_status next_record(std::int64_t row, split_status& status) {
    std::string_view line;
    do {
      const line_status got = lines_.next(line);
      if (got != line_status::ok) {
        if (got == line_status::failed) failure_ = lines_.failure();
        record_start_ = lines_.position();
        return got == line_status::end ? record_status::end : record_status::failed;
      }
      // A line that starts at the part's end is the next part's.
      record_start_ = lines_.line_start();
      if (record_start_ >= end_) return record_status::end;
      // A comment is no row (astropy skips it too), however long.
    } while (comment_line(line));
    if (!make_whole(line, row)) return record_status::failed;
    status = split_status::complete;
    if (row_.split(line, delimiter_)) {
      plain_ = true;
      return record_status::record;
    }
    plain_ = false;
    status = split_fields(line, delimiter_, fields_, scratch_);
    if (status == split_status::complete) return record_status::record;
    joined_.assign(line);
    quote_scan quotes(delimiter_);
    quotes.follow(joined_);
    while (status == split_status::open_quote) {
      const line_status got = lines_.next(line);
      if (got == line_status::end) {
        // The data ends inside the quotes: a bad row, whose fields, split
        // from a line the reader has since moved past, are not read.
        fields_.clear();
        return record_status::record;
      }
      if (got == line_status::failed) {
        failure_ = lines_.failure();
        return record_status::failed;
      }
      if (!make_whole(line, row)) return record_status::failed;
      if (joined_.size() + 1 + line.size() > most_record) {
        fail_at(row, std::string("is longer than ") + most_record_text +
                         ", the most a row may hold: a quoted field that does not end?");
        return record_status::failed;
      }
      joined_ += '\n';
      joined_ += line;
      quotes.follow(std::string_view(joined_).substr(joined_.size() - line.size() - 1));
      // Split once the record can end, not at each of its lines.
      if (!quotes.inside()) status = split_fields(joined_, delimiter_, fields_, scratch_);
    }
    return record_status::record;
  }

  std::size_t field_count() const { return plain_ ? row_.fields() : fields_.size(); }

  // Field k of the record last split.
  std::string_view field_text(std::size_t k) const {
    return plain_ ? row_.field(k) : fields_[k].text;
  }

  bool field_quoted(std::size_t k) const { return !plain_ && fields_[k].quoted; }

  bool read_header(table_result& result) {
    header_search search;
    std::string_view line;
    for (;;) {
      const line_status got = lines_.next(line);
      if (got != line_status::ok) {
        result.status = table_result::failed;
        result.reason = got == line_status::failed ? lines_.failure() : "no header row";
        return false;
      }
      using kinds = header_search::line_kind;
      auto kind = search.next(line);
      // A line longer than the line reader's buffer, whole: a comment needs
      // only its start.
      if (kind != kinds::comment && lines_.cut()) {
        if (!make_whole(line, 0)) {
          result.status = table_result::failed;
          result.reason = failure_;
          return false;
        }
        kind = header_search::kind_of(line);
      }
      if (kind == kinds::header) break;
      // Comment lines before the header row (SkyServer's "#Table1"), and
      // ECSV's YAML header.
      if (kind == kinds::comment && ecsv_ && line.starts_with("# "))
        if (!ecsv_delimiter(line.substr(2), delimiter_)) shapes_.take(line.substr(2));
    }
    if (!header_columns(line, delimiter_, header_)) {
      result.status = table_result::failed;
      result.reason = "a header row with an open quote";
      return false;
    }
    shapes_.apply(header_);
    return true;
  }

  // Reads the rows into the sink, to the end of the table or to a bad row
  // that ends the reading; `result` fails only when the text cannot be read.
  void read_rows(table_result& result) {
    const std::size_t width = header_.size();
    std::int64_t row = 0;
    split_status status;
    char why[160];
    for (;;) {
      const record_status got = next_record(row + 1, status);
      if (got == record_status::failed) {
        result.status = table_result::failed;
        result.reason = failure_;
        result.reason_at = failure_at_;
        return;
      }
      if (got == record_status::end) {
        result.last = record_start_;
        return;
      }
      result.units = ++row;
      const std::size_t count = field_count();
      // A row whose quote never ends is not blank, whatever came before the
      // quote.
      const bool complete = status == split_status::complete;
      if (complete && (count == 0 || (count == 1 && blank(field_text(0)) && !field_quoted(0)))) {
        sink_.blank(row);
        continue;
      }
      if (sink_.blanks_waiting() && !sink_.settle_blanks("a blank line")) return;
      if (!complete) {
        if (!sink_.bad(row, "a quoted field that does not end")) return;
        continue;
      }
      if (count != width) {
        std::snprintf(why, sizeof why, "%zu fields where the header has %zu", count, width);
        if (!sink_.bad(row, why)) return;
        continue;
      }
      float values[10];
      if (!read_values(row, values)) return;
    }
  }

  // Reads the ten values of the record last split into the sink: false
  // when the reading ends at it. Every field is checked first; of the plain
  // decimals, the errors are converted, and the magnitudes only of an object
  // its errors do not turn away.
  bool read_values(std::int64_t row, float values[10]) {
    if (!plan_.as_read()) return read_converted(row, values);
    const unsigned plain = plain_ ? row_.plain(position_, 10) : 0;
    bool missing = false;
    for (unsigned general = ~plain & 0x3FF; general != 0; general &= general - 1) {
      const int k = __builtin_ctz(general);
      std::string_view text = field_text(position_[k]);
      // An array column's value: element k of the row's list.
      if (element_[k] >= 0 && !list_element(text, header_[position_[k]].repeat, element_[k], text))
        return not_a_list(row, k);
      switch (read_field_value(text, values[k])) {
        case value_status::ok:
          break;
        case value_status::missing:
          missing = true;
          break;
        case value_status::bad:
          return not_a_number(row, k, text);
      }
    }
    if (missing) {
      sink_.count_only();
      return true;
    }
    if (sink_.wants_ids())
      sink_.at(row, id_position_ >= 0 ? field_text(static_cast<std::size_t>(id_position_))
                                      : std::string_view());
    // Values that are not plain were converted with the row's check.
    read_errors_first(sink_, values, [&](int k) {
      if ((plain >> k & 1) != 0) values[k] = row_.value(k);
      return measured(k, values[k]);
    });
    return true;
  }

  // Tells the sink of an array column's field that holds no list of its
  // size: false when the reading ends at its row.
  bool not_a_list(std::int64_t row, int k) {
    char why[160];
    std::snprintf(why, sizeof why, "%.60s holds no list of %ld values", names_[k]->c_str(),
                  header_[position_[k]].repeat);
    return sink_.bad(row, why);
  }

  // Tells the sink of a field that is no number: false when the reading
  // ends at its row.
  bool not_a_number(std::int64_t row, int k, std::string_view text) {
    char why[160];
    std::snprintf(why, sizeof why, "%.60s is no number: '%.40s'", names_[k]->c_str(),
                  std::string(text).c_str());
    return sink_.bad(row, why);
  }

  // read_values for a table whose values are converted: fluxes read in
  // double and turned into magnitudes, or magnitudes with their extinction
  // taken off. Every field is checked first, as there: a flux as the
  // archives print one is read by the fast path of a record split without
  // quotes, and a flux with an exponent, sure to be a number by its form,
  // is converted only when it is asked for (most are a faint band's, of
  // objects turned away on another).
  bool read_converted(std::int64_t row, float values[10]) {
    const int count = raw_places(plan_);
    const bool fluxes = plan_.values != column_values::magnitudes;
    unsigned deferred = 0;
    bool missing = false;
    for (int k = 0; k < count; ++k) {
      const bool flux = fluxes && k < 10;
      // A flux of an ECSV float32 column is the single its text gives, as
      // the table holds it.
      const bool single = flux && header_[position_[k]].single;
      if (flux && !single && plain_ && element_[k] < 0 &&
          row_.short_double(position_[k], raw_.flux[k]))
        continue;
      std::string_view text = field_text(position_[k]);
      if (element_[k] >= 0 && !list_element(text, header_[position_[k]].repeat, element_[k], text))
        return not_a_list(row, k);
      if (flux && !single && plain_double_field(text)) {
        deferred |= 1u << k;
        continue;
      }
      const value_status status = read_raw_field(plan_, k, text, raw_, single);
      if (status == value_status::bad) return not_a_number(row, k, text);
      missing |= status == value_status::missing;
    }
    if (missing) {
      sink_.count_only();
      return true;
    }
    if (sink_.wants_ids())
      sink_.at(row, id_position_ >= 0 ? field_text(static_cast<std::size_t>(id_position_))
                                      : std::string_view());
    read_converted_errors_first(plan_, raw_, sink_, values, [&](int place) {
      if (place < 10 && (deferred >> place & 1) != 0) {
        deferred &= ~(1u << place);
        std::string_view text = field_text(position_[place]);
        if (element_[place] >= 0)
          list_element(text, header_[position_[place]].repeat, element_[place], text);
        read_raw_field(plan_, place, text, raw_);  // a number, by its form
      }
      return true;
    });
    return true;
  }

  line_reader& lines_;
  record_sink& sink_;
  std::uint64_t end_ = no_end;      // rows that start here or after are another part's
  std::uint64_t record_start_ = 0;  // where the record last read starts
  char delimiter_;
  bool ecsv_ = false;
  std::string failure_;          // why the text could not be read
  std::int64_t failure_at_ = 0;  // the row it names, from the part's start (0: none)
  std::vector<table_column> header_;
  // The fields of the ten values, then of the extinction when it is taken off.
  std::size_t position_[15] = {};
  int id_position_ = -1;  // the identifier's field, or -1
  const std::string* names_[15] = {};
  // Of an array column (an ECSV table's list), the element, or -1.
  int element_[15] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  ecsv_shapes shapes_;  // an ECSV header's array columns
  value_plan plan_;
  raw_values raw_;  // a converted row's values, as read
  // The record last split: by the fast path, or else into fields_.
  bool plain_ = false;
  plain_row row_;
  std::vector<field> fields_;
  std::string scratch_, joined_;
  std::string long_line_;  // a line longer than the line reader's buffer, whole
};

}  // namespace

table_result read_delimited(line_reader& lines, text_table kind, const table_request& request,
                            record_sink& sink, std::uint64_t begin, std::uint64_t end) {
  table_reader reader(lines, kind, sink);
  return reader.read(request, begin, end);
}

namespace {

// Whether `line`, split at `delimiter` into ten fields or more, is a header
// row: one that names the columns of a naming convention, or any, when the
// columns are named on the command line.
bool names_columns(std::string_view line, char delimiter, const ten_columns* named) {
  std::vector<table_column> header;
  if (!header_columns(line, delimiter, header) || header.size() < 10) return false;
  // Columns named on the command line say that the catalogue is a table:
  // a header row without them is for the reading to report.
  if (named != nullptr) return true;
  chosen_columns chosen;
  const column_choice choice = choose_columns(header, nullptr, chosen);
  // Several conventions at once is still a header, the choice the user's;
  // so is one that names a column twice, for the reading to report.
  return choice == column_choice::chosen || choice == column_choice::several_known ||
         choice == column_choice::ambiguous;
}

template <char delimiter>
recognition header_row(const catalogue_head& head, const ten_columns* named) {
  const header_line& first = head.first;
  if (!first.found) return head.whole ? recognition::no : recognition::more;
  if (!first.whole) return recognition::more;
  return names_columns(first.line, delimiter, named) ? recognition::yes : recognition::no;
}

recognition ecsv_first_line(const catalogue_head& head, const ten_columns*) {
  return without_byte_order_mark(head.bytes).starts_with("# %ECSV") ? recognition::yes
                                                                    : recognition::no;
}

template <text_table kind>
table_result read(reader_input& in, const table_request& request, record_sink& sink) {
  line_reader lines(in.text, in.buffer, in.capacity, in.on_fill, in.context);
  return read_delimited(lines, kind, request, sink, in.begin, in.end);
}

}  // namespace

const catalogue_reader csv_catalogue{
    catalogue_format::csv, "csv", "a CSV table", true, true, "row", "rows", &header_row<','>,
    &read<text_table::csv>};
const catalogue_reader tsv_catalogue{
    catalogue_format::tsv, "tsv", "a TSV table", true, true, "row", "rows", &header_row<'\t'>,
    &read<text_table::tsv>};
const catalogue_reader ecsv_catalogue{
    catalogue_format::ecsv, "ecsv", "an ECSV table", true, true, "row", "rows", &ecsv_first_line,
    &read<text_table::ecsv>};

}  // namespace hueprep::delimited
