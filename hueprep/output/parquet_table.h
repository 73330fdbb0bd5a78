#pragma once
// The table of the selection as a Parquet file, written by DuckDB.
#include <string>

#include "hueprep/output/selection_table.h"

namespace hueprep {

// Loads DuckDB: false, with the reason and the command that installs it in
// `why`, when it cannot be had.
bool load_parquet_writing(const char*& why);

// Writes `table` to `fd` as a Parquet file: the rows appended to a table of
// an in-memory database, then copied out as Parquet (VARCHAR, BIGINT, FLOAT
// for the errors, DOUBLE), the colours' unit in the file's key-value
// metadata ("unit:u_g" = "mag" ...). False, with the reason in `why`, when
// it fails.
bool write_parquet_table(int fd, const selection_table& table, std::string& why);

}  // namespace hueprep
