#include "hueprep/formats/catalogue_format.h"

#include <string>
#include <vector>

#include "hueprep/formats/delimited/split_fields.h"
#include "hueprep/source/foreign_formats.h"

namespace hueprep {
namespace {

// Whether `line`, split at `delimiter` into ten fields or more, is a header
// row: one that names the columns of a naming convention, or any, when the
// columns are named on the command line.
bool names_columns(std::string_view line, char delimiter, const ten_columns* named) {
  std::vector<delimited::field> fields;
  std::string scratch;
  if (delimited::split_fields(line, delimiter, fields, scratch) !=
          delimited::split_status::complete ||
      fields.size() < 10)
    return false;
  std::vector<table_column> header;
  for (const auto& f : fields) header.push_back({std::string(f.text), 1});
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

catalogue_format tell_format(std::string_view head, const ten_columns* named) {
  if (head.starts_with(fits_magic)) return catalogue_format::fits;
  if (head.substr(0, 7) == "# %ECSV") return catalogue_format::ecsv;
  // The first line that is no comment (SkyServer's CSV begins "#Table1"),
  // whole within the head.
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = head.find('\n', start);
    if (end == std::string_view::npos) return catalogue_format::fixed;
    std::string_view line = head.substr(start, end - start);
    if (line.substr(0, 3) == "\xef\xbb\xbf") line.remove_prefix(3);
    if (line.empty() || line[0] != '#') {
      if (names_columns(line, ',', named)) return catalogue_format::csv;
      if (names_columns(line, '\t', named)) return catalogue_format::tsv;
      return catalogue_format::fixed;
    }
    start = end + 1;
  }
}

}  // namespace hueprep
