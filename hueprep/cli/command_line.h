#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hueprep/select/read_catalogue.h"
#include "hueprep/select/tables.h"

namespace hueprep::cli {

enum class progress_mode { automatic, on, off };

// Whether the progress line is shown: as asked, or where standard error is
// a terminal that is not a dumb one.
bool progress_shown(progress_mode mode);

// What the command line asks for. An answer it gives is not asked for in the
// dialogue.
struct command_line {
  // The catalogues named, in order ("-" reads standard input); none: the
  // dialogue asks for one.
  std::vector<std::string> catalogues;
  std::optional<std::string> files_from;  // --files-from FILE: more names, one a line
  unsigned threads = 0;                   // --threads N; 0: the CPUs the process may use
  std::uint64_t part_size = 0;            // --part-size SIZE; 0: chosen by the file's size
  std::optional<float> max_error;
  std::string output = "var.dat";
  std::int64_t max_rows = default_rows;
  progress_mode progress = progress_mode::automatic;
  std::optional<bad_line_mode> on_bad_line;  // none: the format's default
  catalogue_format format = catalogue_format::automatic;
  std::optional<ten_columns> columns;
  int hdu = 0;                          // 0: the first binary table that holds the columns
  std::optional<column_values> fluxes;  // --fluxes: the columns named hold fluxes
  flux_errors flux_error_kind = flux_errors::sigma;  // --flux-errors
  bool flux_errors_named = false;
  magnitude_system magnitudes = magnitude_system::asinh;  // --magnitudes
  bool deredden = false;                                  // --deredden
  std::optional<five_columns> extinction_columns;         // --extinction-columns
  std::optional<std::string> ids;                         // --ids FILE
  std::optional<std::string> id_column;                   // --id-column NAME
  bool pca = false;                                       // --pca
  std::optional<std::string> components;                  // --components FILE
  std::optional<std::string> plot;                        // --plot FILE (.png, .svg or .pdf)
  std::optional<std::string> table;                       // --table FILE (.csv, .ecsv, .fits)
};

// The reading the command line asks for: the format, the columns and the
// extension, what a bad line does, what the columns hold and the extinction
// to take off, the identifiers' column. What the run itself decides (ids,
// threads, progress) is left as it is.
void ask_reading(const command_line& line, reading_options& reading);

enum class command_action { run, help, version, usage_error };

// Reads the options and arguments (getopt_long conventions: clustering,
// `--`, `--option=value`). On a usage error the reason has been written to
// standard error, followed by the short usage.
command_action parse_command_line(int argc, char** argv, command_line& line);

// The full help text, for --help.
void print_help(std::FILE* out);

}  // namespace hueprep::cli
