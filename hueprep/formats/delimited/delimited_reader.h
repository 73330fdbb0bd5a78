#pragma once
// Tables of delimited text, one row per object: CSV (RFC 4180), TSV, and
// ECSV (astropy's: a YAML header in '#' lines, the delimiter read from it,
// then a header row). The header row names the columns; the ten are chosen
// by name (columns.h).
#include <string>

#include "hueprep/formats/catalogue_reader.h"
#include "hueprep/formats/columns.h"
#include "hueprep/formats/record_sink.h"
#include "hueprep/source/line_reader.h"

namespace hueprep::delimited {

enum class text_table { csv, tsv, ecsv };

// Reads the table on `lines` into `sink`, a row at a time. A field that is
// empty, null, NULL or NaN (any case), or a number that is NaN, is a missing
// value: its row is counted and not selected. Rows are numbered from 1,
// after the header; the --ids file, when asked for, gets each selected
// row's number and its identifier field. Of a part of the table, the rows
// that start in [begin, end) are read, numbered from 1 at the first.
table_result read_delimited(line_reader& lines, text_table kind, const table_request& request,
                            record_sink& sink, std::uint64_t begin = 0, std::uint64_t end = no_end);

// The three as catalogue formats: CSV and TSV known by a header row that
// names the columns, ECSV by its first line; each read by read_delimited.
extern const catalogue_reader csv_catalogue, tsv_catalogue, ecsv_catalogue;

}  // namespace hueprep::delimited
