#pragma once
// The table of the selection (--table): one row per row of var.dat, in its
// order, with where the object stands (catalogue, line or row number,
// identifier), its colours as the survey has them (u-g, g-r, g-i, g-z in
// magnitudes: the centred indices with their averages and offsets added
// back), their errors as var.dat holds them and, with the principal
// components, the row's projections as the components file has them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hueprep/analysis/principal_components.h"
#include "hueprep/select/object_places.h"
#include "hueprep/select/tables.h"

namespace hueprep {

enum class table_format { csv, ecsv, fits, parquet };

// The format a table's file name asks for, by its extension (.csv, .ecsv,
// .fits or .fit, .parquet, in any case): false for any other name.
bool table_format_of(std::string_view path, table_format& format);

// The extensions table_format_of knows, in words.
const char* table_extensions();

struct selection_table {
  const colour_tables* tables;
  std::int64_t rows;
  const double* avg;                           // the averages the centring took off
  const object_places* places;                 // where each row's object stands
  const std::vector<std::string>* catalogues;  // the catalogues' names, by index
  const principal_components* pc = nullptr;    // the projections too, when given
  bool two_threads = false;                    // whether a thread beside may share the work
};

// A column of the table: what it holds, its name, unit and type.
enum class column_value { catalogue, number, id, colour, error, projection };
enum class column_kind { text, integer, single, real };
struct output_column {
  column_value value;
  int index;  // of a colour, error or projection: which of the four
  std::string name;
  const char* unit;  // nullptr for none
  column_kind kind;
};

// The table's columns, in order: catalogue; line (all catalogues of
// fixed-column text) or row; id, when any row has one; u_g, g_r, g_i, g_z;
// their errors u_g_err ...; with the components, pc1 ... pc4.
std::vector<output_column> table_columns(const selection_table& table);

// Row k's error j and projection c (true colours: true_colour).
inline float table_error(const selection_table& table, std::int64_t k, int j) {
  return table.tables->errors[k][j];
}
inline double table_projection(const selection_table& table, std::int64_t k, int c) {
  return projection(table.tables->colours[k], *table.pc, c);
}

// Writes the table as CSV (RFC 4180, a header row of the column names) or
// ECSV (the same rows under the YAML header of names, units and types),
// every number as the shortest text that reads back to it; the rows made
// on two threads in turn when `table.two_threads`. False, with
// errno set, when a write fails.
bool write_text_table(int fd, const selection_table& table, bool ecsv);

// Loads what writing a table named `name` needs (CFITSIO for FITS), before
// the catalogue is read: false, with the reason in `why`, when it cannot be
// had.
bool prepare_table(std::string_view name, const char*& why);

// Writes the table in the format `name`'s extension asks for. False, with
// the reason in `why`, when it cannot be written.
bool write_table(int fd, const selection_table& table, std::string_view name, std::string& why);

}  // namespace hueprep
