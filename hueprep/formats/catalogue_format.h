#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "hueprep/formats/catalogue_reader.h"
#include "hueprep/formats/columns.h"
#include "hueprep/source/catalogue_text.h"

namespace hueprep {

// The format --format names: auto, fixed, csv, tsv, ecsv, fits, votable,
// parquet, basic, commented_header, fixed_width, ipac or vizier_tsv. False for
// any other word.
bool parse_format(std::string_view word, catalogue_format& format);

// The word --format takes for `format`: "auto", "fixed", "csv", ...
const char* format_word(catalogue_format format);

// Of the options --columns (when `columns_named`) and --hdu (when
// `hdu_named`), the first that does not apply to a catalogue of `format`,
// with what it applies to ("--hdu applies to FITS files and VOTables
// only"); empty when both apply. --columns applies to tables, --hdu to FITS
// files and VOTables.
std::string unfit_option(catalogue_format format, bool columns_named, bool hdu_named);

// The format of a catalogue whose text begins with `head` (all of its text
// when `whole`), as the first reader that knows it says (FITS and ECSV by
// their first bytes; CSV or TSV when the header line, header_line.h, is a
// header row of ten fields or more, which names the columns of a naming
// convention hueprep knows, or any, when the columns are `named`; the
// fixed-column text by a first record whose columns 164-218 hold ten
// numbers; the plain-text tables by their header rows); a head of blank and
// comment lines alone is the fixed-column catalogue's, empty, and
// `*comments_alone` (when given) says whether a comment line was among
// them: such a text holds no record, as a fixed-column text's comment
// lines would be bad ones. Nothing when a reader needs more of the text to
// tell, or, with the reason in `refused`, when no reader knows the
// catalogue (refusal.h).
std::optional<catalogue_format> tell_format(std::string_view head, bool whole,
                                            const ten_columns* named,
                                            std::string* refused = nullptr,
                                            bool* comments_alone = nullptr);

// The reader of `format` (not automatic).
const catalogue_reader& reader_of(catalogue_format format);

// Tells the format of `text` from its head, taking more of the text into
// the head as long as tell_format needs it, up to text_check::most_head
// bytes. False, with the reason in `why`, when the text cannot be read, no
// reader knows it, or that much does not tell; `comments_alone` as for
// tell_format.
bool detect_format(catalogue_text& text, const ten_columns* named, catalogue_format& format,
                   std::string& why, bool* comments_alone = nullptr);

}  // namespace hueprep
