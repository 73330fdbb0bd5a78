#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>

#include "hueprep/analysis/principal_components.h"
#include "hueprep/select/tables.h"

namespace hueprep {

// Characters of a var.dat row line before its line end: four pairs of
// F10.4 value, blank, F10.4 error, one pair directly after the other.
constexpr int row_line_size = 84;

// Formats one row line (84 characters and a line end) at `out`.
char* put_row(char* out, const float colours[4], const float errors[4]);

// How write_var_dat may write: in order, at the file's position (any file,
// a pipe or a terminal included), or, in a new regular file written from
// its start, in two halves at once, the second on a second thread at its
// place in the file (every row line has the same length).
enum class var_dat_writes { in_order, in_two_halves };

// Writes the data file to `fd`: two header lines, then one row line for
// each of the first `n` rows. False, with errno set, when a write fails.
bool write_var_dat(int fd, const colour_tables& tables, std::int64_t n,
                   var_dat_writes how = var_dat_writes::in_order);

// The data file's two header lines, before the row lines.
std::string_view var_dat_header();

// Takes formatted bytes: false, with errno set, when it cannot.
using byte_sink = std::function<bool(const char* bytes, std::size_t size)>;

// The row lines of rows [first, last), a bufferful at a time: those of a
// run of the rows, for a file written in runs.
bool put_rows(const colour_tables& tables, std::int64_t first, std::int64_t last,
              const byte_sink& put);

// Characters of a --components line, its line end included.
constexpr int components_line_size = 4 * 11;

// The --components lines of rows [first, last), a bufferful at a time.
bool put_components(const colour_tables& tables, std::int64_t first, std::int64_t last,
                    const principal_components& pc, const byte_sink& put);

// The summary line of the catalogue reading. Counts take seven columns, or
// as many more as they need: a count is never lost to asterisks.
void print_summary(std::FILE* out, std::int64_t read, std::int64_t selected, std::string_view name);

// The four average lines, the covariance header and the four matrix lines.
void print_report(std::FILE* out, const double avg[4], const double cov[4][4]);

// The principal components (--pca): a header line, then a line per
// component, largest first: "# pc(1) = ", then the eigenvalue, its fraction
// of the trace, the cumulative fraction and the four loadings, each as the
// covariances are written (F22.16).
void print_components(std::FILE* out, const principal_components& pc);

// The --components file: for each of the first `n` rows, its centred colours
// times each component's loadings, in double (the four products summed in
// order, u-g first), four F10.4 fields a blank apart. False, with errno set,
// when a write fails.
bool write_components(int fd, const colour_tables& tables, std::int64_t n,
                      const principal_components& pc);

}  // namespace hueprep
