#pragma once
#include <string_view>

#include "hueprep/formats/columns.h"

namespace hueprep {

enum class catalogue_format { automatic, fixed, csv, tsv, ecsv, fits };

// The format --format names: auto, fixed, csv, tsv, ecsv or fits. False for
// any other word.
bool parse_format(std::string_view word, catalogue_format& format);

// The format of a catalogue whose text begins with `head`: FITS and ECSV by
// their first bytes; CSV or TSV when the header line (delimited/
// header_line.h), whole within the head, is a header row of ten fields or
// more, which names the columns of a naming convention hueprep knows (or
// any, when the columns are `named`); anything else is the fixed-column
// catalogue.
catalogue_format tell_format(std::string_view head, const ten_columns* named);

}  // namespace hueprep
