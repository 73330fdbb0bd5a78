#pragma once
// Which columns of a table hold the ten values, found by name: named on the
// command line (--columns), or by the survey's own naming conventions.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hueprep {

// A column of a table, or one element of an array column (element >= 0).
struct column_ref {
  std::string name;
  int element = -1;
};

// The ten columns in the selection's order: u, err u, g, err g, r, err r,
// i, err i, z, err z.
using ten_columns = std::array<column_ref, 10>;

// Reads the list --columns takes: ten names separated by commas (blanks
// around a name are no part of it), each NAME or NAME[k] (an element of an
// array column, from 0), no column twice. False, with the reason in `why`,
// when it is not such a list.
bool parse_column_list(std::string_view text, ten_columns& columns, std::string& why);

// The list as --columns takes it: "psfMag_u,psfMagErr_u,...", "PSFMAG[0],...".
std::string column_list(const ten_columns& columns);

// A column as a table declares it: its name, and how many values it holds
// (1 for a scalar).
struct table_column {
  std::string name;
  long repeat = 1;
  bool numeric = true;  // only numbers are ever chosen
};

enum class column_choice {
  chosen,
  none_known,     // no naming convention matches (and none was named)
  several_known,  // more than one does: the user must choose
  absent,         // a column named on the command line is not in the table
  ambiguous,      // the table names one of the ten columns twice
};

// The ten columns, as names and as positions in the table.
struct chosen_columns {
  ten_columns columns;
  int position[10] = {};  // index into the table's columns
  std::string message;    // for the user, when the choice fails
};

// Chooses the ten columns of `table`: the `named` ones when not nullptr,
// else those of the one naming convention that matches (case-insensitively,
// as the archives' SQL is): psfMag_u with psfMagErr_u ...; PSFMAG[0..4] with
// ERR_PSFMAG[0..4] or PSFMAGERR[0..4]; u with err_u ... When the choice
// fails, `chosen.message` says why, for the user: what the table has, how a
// column named is shaped, which column the table names twice.
column_choice choose_columns(const std::vector<table_column>& table, const ten_columns* named,
                             chosen_columns& chosen);

// What a table's reader is asked for beyond its rows' ten values.
struct table_request {
  const ten_columns* columns = nullptr;    // the ten columns named, or nullptr
  const std::string* id_column = nullptr;  // the identifier column named, or nullptr
  int hdu = 0;  // FITS: the extension to read, from 1; 0, the first that holds the columns
  // Told the columns a naming convention chose, as --columns would name
  // them (a FITS file's with " of HDU n"), before any row is read; when
  // `columns` named them, nothing is told.
  std::function<void(const std::string&)> chosen_by_convention;
  // Only find the columns (and the identifier), and read no row: the check
  // of a catalogue before a long reading.
  bool header_only = false;
};

// The position in `table` of the identifier column, the one written to the
// --ids file beside each object's row number: the column `named` when not
// nullptr, else the first of objID, SDSS_NAME, source_id and THING_ID (any
// case) there is. -1 when there is none; -2, with `message`, when the
// column named is not there, or the table names the identifier twice.
int choose_id_column(const std::vector<table_column>& table, const std::string* named,
                     std::string& message);

}  // namespace hueprep
