#include "hueprep/formats/catalogue_format.h"

#include "hueprep/base/ascii.h"
#include "hueprep/formats/delimited/delimited_reader.h"
#include "hueprep/formats/delimited/header_columns.h"
#include "hueprep/formats/fits/fits_reader.h"
#include "hueprep/formats/fixed/fixed_reader.h"
#include "hueprep/formats/fixed_width/fixed_width_reader.h"
#include "hueprep/formats/header_line.h"
#include "hueprep/formats/ipac/ipac_reader.h"
#include "hueprep/formats/parquet/parquet_reader.h"
#include "hueprep/formats/refusal.h"
#include "hueprep/formats/vizier/vizier_reader.h"
#include "hueprep/formats/votable/votable_reader.h"
#include "hueprep/formats/whitespace/whitespace_reader.h"

namespace hueprep {
namespace {

// The readers in the order detection asks them: the formats known by their
// first bytes, then the tables known by their header row (VizieR's TSV
// before the plain TSV it extends, IPAC's bars before astropy's), then the
// survey's text, then the tables of blank-separated columns, whose rows
// could be the survey's.
constexpr const catalogue_reader* readers[] = {&fits::fits_catalogue,
                                               &votable::votable_catalogue,
                                               &parquet::parquet_catalogue,
                                               &delimited::ecsv_catalogue,
                                               &delimited::csv_catalogue,
                                               &vizier::vizier_catalogue,
                                               &delimited::tsv_catalogue,
                                               &ipac::ipac_catalogue,
                                               &fixed_width::fixed_width_catalogue,
                                               &fixed_catalogue,
                                               &whitespace::basic_catalogue,
                                               &whitespace::commented_header_catalogue};

// Whether `columns` are ten or more, each named beginning with a letter or
// an underscore as a column's name does and a value does not.
bool ten_names(const std::vector<table_column>& columns) {
  if (columns.size() < 10) return false;
  for (const table_column& c : columns) {
    const char first = c.name.empty() ? '\0' : ascii_lower(c.name.front());
    if (!((first >= 'a' && first <= 'z') || first == '_')) return false;
  }
  return true;
}

// Whether `line`, split at `delimiter` as a header row is (a blank: at runs
// of blanks), names ten columns or more.
bool ten_names(std::string_view line, char delimiter) {
  std::vector<table_column> columns;
  return delimited::header_columns(line, delimiter, columns) && ten_names(columns);
}

// The table that a header line of ten names or more begins when none of
// them is a column a reader knows (CSV, TSV, between bars, blank-separated):
// its reading stops with the names it found and the --columns to write.
std::optional<catalogue_format> table_of_unknown_columns(const header_line& first) {
  if (!first.found || !first.whole) return std::nullopt;
  std::string_view line = first.line;
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (ten_names(line, ',')) return catalogue_format::csv;
  if (ten_names(line, '\t')) return catalogue_format::tsv;
  if (std::vector<table_column> bars; fixed_width::names_of(line, bars) && ten_names(bars))
    return catalogue_format::fixed_width;
  if (ten_names(line, ' ')) return catalogue_format::basic;
  return std::nullopt;
}

}  // namespace

bool parse_format(std::string_view word, catalogue_format& format) {
  if (word == "auto") {
    format = catalogue_format::automatic;
    return true;
  }
  for (const catalogue_reader* reader : readers) {
    if (word == reader->word) {
      format = reader->format;
      return true;
    }
  }
  return false;
}

const char* format_word(catalogue_format format) {
  return format == catalogue_format::automatic ? "auto" : reader_of(format).word;
}

std::string unfit_option(catalogue_format format, bool columns_named, bool hdu_named) {
  if (format == catalogue_format::automatic) return {};
  if (columns_named && !reader_of(format).table) return "--columns applies to tables";
  if (hdu_named && format != catalogue_format::fits && format != catalogue_format::votable)
    return "--hdu applies to FITS files and VOTables only";
  return {};
}

std::optional<catalogue_format> tell_format(std::string_view head, bool whole,
                                            const ten_columns* named, std::string* refused,
                                            bool* comments_alone) {
  const catalogue_head judged{head, whole, find_header_line(head, whole)};
  if (comments_alone != nullptr) *comments_alone = false;
  bool undecided = false;
  for (const catalogue_reader* reader : readers) {
    switch (reader->recognise(judged, named)) {
      case recognition::yes:
        // A row under a comment line that names the columns is a
        // commented_header table's, however wide: were its columns 164-218
        // read as a record of the survey's text, the reading would stop at
        // that comment, the text's first line.
        if (reader == &fixed_catalogue &&
            whitespace::commented_header_catalogue.recognise(judged, named) == recognition::yes)
          return catalogue_format::commented_header;
        return reader->format;
      case recognition::more:
        undecided = true;
        break;
      case recognition::no:
        break;
    }
  }
  if (undecided) return std::nullopt;
  if (const std::optional<catalogue_format> table = table_of_unknown_columns(judged.first))
    return table;
  // What no reader knows is refused with its reason; a catalogue of blank
  // and comment lines alone is an empty one, read as the survey's text.
  std::string why = refusal_of(judged);
  if (why.empty()) {
    if (comments_alone != nullptr) *comments_alone = !judged.first.found && judged.first.comments;
    return catalogue_format::fixed;
  }
  if (refused != nullptr) *refused = std::move(why);
  return std::nullopt;
}

const catalogue_reader& reader_of(catalogue_format format) {
  for (const catalogue_reader* reader : readers)
    if (reader->format == format) return *reader;
  return fixed_catalogue;
}

bool detect_format(catalogue_text& text, const ten_columns* named, catalogue_format& format,
                   std::string& why, bool* comments_alone) {
  for (;;) {
    if (const auto told =
            tell_format(text.head(), text.head_is_all(), named, &why, comments_alone)) {
      format = *told;
      return true;
    }
    if (!why.empty()) return false;
    if (text.head().size() >= text_check::most_head) {
      static_assert(text_check::most_head == 16 << 20);
      why =
          "no line in the first 16 MiB tells the format (comments, blank lines or a line that "
          "long before a header row); name it with --format";
      return false;
    }
    if (!text.take_more()) {
      why = text.text().failure();
      return false;
    }
  }
}

}  // namespace hueprep
