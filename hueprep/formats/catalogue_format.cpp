#include "hueprep/formats/catalogue_format.h"

#include <vector>

#include "hueprep/formats/delimited/header_line.h"
#include "hueprep/formats/fits/fits_signature.h"
#include "hueprep/formats/fixed/fixed_columns.h"

namespace hueprep {
namespace {

// Whether `line`, split at `delimiter` into ten fields or more, is a header
// row: one that names the columns of a naming convention, or any, when the
// columns are named on the command line.
bool names_columns(std::string_view line, char delimiter, const ten_columns* named) {
  std::vector<table_column> header;
  if (!delimited::header_columns(line, delimiter, header) || header.size() < 10) return false;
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
  if (head.starts_with(fits::magic)) return catalogue_format::fits;
  if (delimited::without_byte_order_mark(head).starts_with("# %ECSV"))
    return catalogue_format::ecsv;
  delimited::header_search search;
  for (std::size_t start = 0;;) {
    const std::size_t end = head.find('\n', start);
    const bool ends = end != std::string_view::npos;
    std::string_view line = head.substr(start, ends ? end - start : std::string_view::npos);
    if (search.next(line) == delimited::header_search::line_kind::header) {
      if (!ends && !whole) {
        // Only the line's start: an object of the fixed-column text, when
        // its columns 164-218 are there and hold ten numbers.
        if (line.size() >= fixed_columns::slice_end && fixed_columns::holds_ten_numbers(line))
          return catalogue_format::fixed;
        return std::nullopt;
      }
      if (names_columns(line, ',', named)) return catalogue_format::csv;
      if (names_columns(line, '\t', named)) return catalogue_format::tsv;
      return catalogue_format::fixed;
    }
    // A blank or comment line: the header line, if any, comes after it.
    if (!ends) {
      if (whole) return catalogue_format::fixed;  // there is none
      return std::nullopt;
    }
    start = end + 1;
  }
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
