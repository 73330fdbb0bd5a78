#pragma once
#include <string>
#include <string_view>

#include "hueprep/formats/columns.h"

namespace hueprep {

enum class catalogue_format { automatic, fixed, csv, tsv, ecsv, fits };

// The format --format names: auto, fixed, csv, tsv, ecsv or fits. False for
// any other word.
bool parse_format(std::string_view word, catalogue_format& format);

// The word --format takes for `format`: "auto", "fixed", "csv", ...
const char* format_word(catalogue_format format);

// What a catalogue of `format` is, for the user: "fixed-column text", "a
// CSV table", ..., "a FITS file".
const char* format_description(catalogue_format format);

// Of the options --columns (when `columns_named`) and --hdu (when
// `hdu_named`), the first that does not apply to a catalogue of `format`,
// with what it applies to ("--hdu applies to FITS files only"); empty when
// both apply. --columns applies to tables, --hdu to FITS files.
std::string unfit_option(catalogue_format format, bool columns_named, bool hdu_named);

// The format of a catalogue whose text begins with `head`: FITS and ECSV by
// their first bytes; CSV or TSV when the first line that is no comment is a
// header row of ten fields or more, which names the columns of a naming
// convention hueprep knows (or any, when the columns are `named`); anything
// else is the fixed-column catalogue.
catalogue_format tell_format(std::string_view head, const ten_columns* named);

}  // namespace hueprep
