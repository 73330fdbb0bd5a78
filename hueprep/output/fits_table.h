#pragma once
// The table of the selection as a FITS binary table, written by CFITSIO.
#include <string>

#include "hueprep/output/selection_table.h"

namespace hueprep {

// Loads CFITSIO's writing routines: false, with the reason in `why`, when
// they cannot be had.
bool load_fits_writing(const char*& why);

// Writes `table` to `fd` as a FITS file of one binary table (EXTNAME
// SELECTION): text columns as character strings as wide as their longest
// value, numbers as K (int64), E (the errors, singles) and D columns, the
// colours' unit in TUNITn. False, with the reason in `why`, when it fails.
bool write_fits_table(int fd, const selection_table& table, std::string& why);

}  // namespace hueprep
