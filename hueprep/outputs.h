#pragma once
#include <cstdint>
#include <cstdio>

#include "hueprep/tables.h"

namespace hueprep {

// Characters of a var.dat row line before its line end: four pairs of
// F10.4 value, blank, F10.4 error, one pair directly after the other.
constexpr int row_line_size = 84;

// Formats one row line (84 characters and a line end) at `out`.
char* put_row(char* out, const float var[4], const float err[4]);

// Writes var.dat in the working directory: two header lines, then one row
// line per selected object. The file is written under a temporary name and
// renamed over var.dat only once complete, so a failure leaves any previous
// var.dat as it was. Returns false when it could not be written.
bool write_var_dat(const colour_tables& tables, std::int64_t n);

// The four average lines, the covariance header and the four matrix lines.
void print_report(std::FILE* out, const double avg[4], const double cov[4][4]);

}  // namespace hueprep
