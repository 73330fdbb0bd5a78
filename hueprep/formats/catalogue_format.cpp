#include "hueprep/formats/catalogue_format.h"

#include "hueprep/formats/delimited/delimited_reader.h"
#include "hueprep/formats/fits/fits_reader.h"
#include "hueprep/formats/fixed/fixed_reader.h"
#include "hueprep/formats/votable/votable_reader.h"

namespace hueprep {
namespace {

// The readers in the order detection asks them: the formats known by their
// first bytes, then the tables known by their header row, then the
// survey's text.
constexpr const catalogue_reader* readers[] = {
    &fits::fits_catalogue,     &votable::votable_catalogue, &delimited::ecsv_catalogue,
    &delimited::csv_catalogue, &delimited::tsv_catalogue,   &fixed_catalogue};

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
  if (columns_named && !reader_of(format).table)
    return "--columns applies to tables (csv, tsv, ecsv, fits, votable)";
  if (hdu_named && format != catalogue_format::fits && format != catalogue_format::votable)
    return "--hdu applies to FITS files and VOTables only";
  return {};
}

std::optional<catalogue_format> tell_format(std::string_view head, bool whole,
                                            const ten_columns* named) {
  const catalogue_head judged{head, whole, find_header_line(head, whole)};
  bool undecided = false;
  for (const catalogue_reader* reader : readers) {
    switch (reader->recognise(judged, named)) {
      case recognition::yes:
        return reader->format;
      case recognition::more:
        undecided = true;
        break;
      case recognition::no:
        break;
    }
  }
  if (undecided) return std::nullopt;
  // What no reader knows is read as the survey's text, as it always was.
  return catalogue_format::fixed;
}

const catalogue_reader& reader_of(catalogue_format format) {
  for (const catalogue_reader* reader : readers)
    if (reader->format == format) return *reader;
  return fixed_catalogue;
}

bool detect_format(catalogue_text& text, const ten_columns* named, catalogue_format& format,
                   const char*& why) {
  for (;;) {
    if (const auto told = tell_format(text.head(), text.head_is_all(), named)) {
      format = *told;
      return true;
    }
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
