#pragma once
// Parquet files, one row per object, read through DuckDB: of each row only
// the ten columns (and the identifier, for --ids), in DuckDB's chunks of a
// few thousand rows, in the file's order, with DuckDB's memory and threads
// bounded. Numeric columns, scalar or lists (a list's element k named
// NAME[k]), by the same names as any table's (columns.h).
#include "hueprep/formats/catalogue_reader.h"
#include "hueprep/formats/columns.h"
#include "hueprep/formats/record_sink.h"

namespace hueprep::parquet {

// Reads the Parquet file open on `fd`, a regular file, into `sink`, on
// `threads` of DuckDB's, whose memory is shared by `queries` such readings
// at once: magnitudes and extinction FLOAT values bit for
// bit, DOUBLE and integers rounded once to single; fluxes in double, a
// FLOAT's exactly, and turned into magnitudes as every table's are
// (table_values.h), as are the markers of no measurement; a NULL, a NaN, or
// an element past a list's end is a missing value, its row counted and not
// selected. Rows are numbered from 1 at the part's first.
//
// Of the file, only the row groups whose first page starts at an offset in
// [begin, end) are read: parts of a file that cut it anywhere read each of
// its rows once, in order. The result tells the part's rows, and that it
// spans [begin, end) (to the file's end when `end` is no_end). `on_fill`,
// when given, is told after each chunk how far the part has come, in bytes
// (estimated from its rows).
table_result read_parquet(int fd, unsigned threads, unsigned queries, const table_request& request,
                          record_sink& sink, std::uint64_t begin = 0, std::uint64_t end = no_end,
                          fill_callback on_fill = nullptr, void* context = nullptr);

// Parquet as a catalogue format: known by its magic number, read by
// read_parquet from the reader's descriptor (reader_input::fd).
extern const catalogue_reader parquet_catalogue;

}  // namespace hueprep::parquet
