#pragma once
// Which columns of a table hold the ten values, found by name: named on the
// command line (--columns), or by the survey's own naming conventions.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hueprep/formats/photometry.h"

namespace hueprep {

// A column of a table, or one element of an array column (element >= 0).
struct column_ref {
  std::string name;
  int element = -1;
};

// The ten columns in the selection's order: u, err u, g, err g, r, err r,
// i, err i, z, err z.
using ten_columns = std::array<column_ref, 10>;

// The Galactic extinction of each band, u, g, r, i, z, in magnitudes.
using five_columns = std::array<column_ref, 5>;

// Reads the list --columns takes: ten names separated by commas (blanks
// around a name are no part of it), each NAME or NAME[k] (an element of an
// array column, from 0), no column twice. False, with the reason in `why`,
// when it is not such a list.
bool parse_column_list(std::string_view text, ten_columns& columns, std::string& why);

// The list as --columns takes it: "psfMag_u,psfMagErr_u,...", "PSFMAG[0],...".
std::string column_list(const ten_columns& columns);

// Reads the list --extinction-columns takes: five names, u to z, as
// parse_column_list reads them.
bool parse_extinction_list(std::string_view text, five_columns& columns, std::string& why);
std::string column_list(const five_columns& columns);

// A column as a table declares it: its name, and how many values it holds
// (1 for a scalar).
struct table_column {
  std::string name;
  long repeat = 1;
  bool numeric = true;   // only numbers are ever chosen
  bool varying = false;  // lists of numbers of varying length, which are not read
  bool single = false;   // its values are singles, whatever its text (ECSV's float32)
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
  photometry held;        // what the ten hold: a convention's, or as the user tells
  // The extinction columns, when the magnitudes are to be dereddened.
  five_columns extinction;
  int extinction_position[5] = {-1, -1, -1, -1, -1};
};

// Chooses the ten columns of `table`: the `named` ones when not nullptr,
// else those of the one naming convention that matches (case-insensitively,
// as the archives' SQL is): psfMag_u with psfMagErr_u ...; PSFMAG[0..4] with
// ERR_PSFMAG[0..4] or PSFMAGERR[0..4]; u with err_u ... Only where none of
// these matches, fluxes: PSFFLUX[0..4] with PSFFLUX_IVAR[0..4] (nanomaggies,
// inverse variances), u_psfFlux with u_psfFluxErr ... (nanojanskys). When the choice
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
  // every column was named, nothing is told (chosen_by_a_convention).
  std::function<void(const std::string&)> chosen_by_convention;
  // Only find the columns (and the identifier), and read no row: the check
  // of a catalogue before a long reading.
  bool header_only = false;
  // What the ten columns named hold (--fluxes, --flux-errors); columns a
  // convention chose hold what the convention says.
  photometry named_photometry;
  magnitude_system nanomaggies_as = magnitude_system::asinh;
  // Take the Galactic extinction off the magnitudes (--deredden): from the
  // columns named, or else those of a convention (extinction_u ...,
  // EXTINCTION[0..4]).
  bool deredden = false;
  const five_columns* extinction = nullptr;
};

// Chooses the columns a table's reading needs, as `request` asks: the ten
// (choose_columns), what they hold, and the extinction columns when the
// magnitudes are dereddened. When the choice fails, `chosen.message` says why.
column_choice choose_table_columns(const std::vector<table_column>& table,
                                   const table_request& request, chosen_columns& chosen);

// The columns chosen, as the user is told them: the ten, and the
// extinction's after them.
std::string chosen_list(const chosen_columns& chosen);

// Whether a naming convention chose any of the columns `request` reads:
// the ten when --columns names none, or the extinction's when they are
// taken off and --extinction-columns names none. Then all are told.
inline bool chosen_by_a_convention(const table_request& request) {
  return request.columns == nullptr || (request.deredden && request.extinction == nullptr);
}

// The position in `table` of the identifier column, the one written to the
// --ids file beside each object's row number: the column `named` when not
// nullptr, else the first of objID, SDSS_NAME, source_id and THING_ID (any
// case) there is. -1 when there is none; -2, with `message`, when the
// column named is not there, or the table names the identifier twice.
int choose_id_column(const std::vector<table_column>& table, const std::string* named,
                     std::string& message);

}  // namespace hueprep
