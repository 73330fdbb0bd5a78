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
// `threads` of DuckDB's: FLOAT values bit for bit, DOUBLE and integers
// rounded once to single; a NULL, a NaN, or an element past a list's end is
// a missing value, its row counted and not selected. Rows are numbered from
// 1. `on_fill`, when given, is told after each chunk how far the reading
// has come, in bytes of the file (estimated from the rows read).
table_result read_parquet(int fd, unsigned threads, const table_request& request, record_sink& sink,
                          fill_callback on_fill = nullptr, void* context = nullptr);

// Parquet as a catalogue format: known by its magic number, read by
// read_parquet from the reader's descriptor (reader_input::fd).
extern const catalogue_reader parquet_catalogue;

}  // namespace hueprep::parquet
