#include "hueprep/formats/catalogue_format.h"

#include "hueprep/formats/delimited/delimited_reader.h"
#include "hueprep/formats/fits/fits_reader.h"
#include "hueprep/formats/fixed/fixed_reader.h"

namespace hueprep {
namespace {

// The readers in the order detection asks them: the formats known by their
// first bytes, then the tables known by their header row, then the
// survey's text.
constexpr const catalogue_reader* readers[] = {&fits::fits_catalogue, &delimited::ecsv_catalogue,
                                               &delimited::csv_catalogue, &delimited::tsv_catalogue,
                                               &fixed_catalogue};

constexpr std::pair<std::string_view, catalogue_format> format_words[] = {
    {"auto", catalogue_format::automatic}, {"fixed", catalogue_format::fixed},
    {"csv", catalogue_format::csv},        {"tsv", catalogue_format::tsv},
    {"ecsv", catalogue_format::ecsv},      {"fits", catalogue_format::fits},
};

}  // namespace

bool parse_format(std::string_view word, catalogue_format& format) {
  for (const auto& [name, value] : format_words) {
    if (word == name) {
      format = value;
      return true;
    }
  }
  return false;
}

const char* format_word(catalogue_format format) {
  for (const auto& [name, value] : format_words)
    if (value == format) return name.data();  // each a literal, NUL-ended
  return "auto";
}

const char* format_description(catalogue_format format) {
  switch (format) {
    case catalogue_format::fixed:
      return "fixed-column text";
    case catalogue_format::csv:
      return "a CSV table";
    case catalogue_format::tsv:
      return "a TSV table";
    case catalogue_format::ecsv:
      return "an ECSV table";
    case catalogue_format::fits:
      return "a FITS file";
    case catalogue_format::automatic:
      break;
  }
  return "a catalogue of a format yet to be told";
}

std::string unfit_option(catalogue_format format, bool columns_named, bool hdu_named) {
  if (columns_named && format == catalogue_format::fixed)
    return "--columns applies to tables (csv, tsv, ecsv, fits)";
  if (hdu_named && format != catalogue_format::fits && format != catalogue_format::automatic)
    return "--hdu applies to FITS files only";
  return {};
}

std::optional<catalogue_format> tell_format(std::string_view head, bool whole,
                                            const ten_columns* named) {
  bool undecided = false;
  for (const catalogue_reader* reader : readers) {
    switch (reader->recognise(head, whole, named)) {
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
