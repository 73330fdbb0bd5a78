#pragma once
// A plain, line-by-line model of a hueprep run, for checking the program's
// output on fixture catalogues whose value slices hold decimal numbers
// separated by blanks or single commas. Its switches make it round too early on purpose, to
// show that a fixture tells the exact arithmetic from the shortcuts.
#include <string>

struct reference_options {
  bool corrected_in_single = false;  // round u', g', ... to single before subtracting
  bool errors_in_double = false;     // colour errors computed in double
  bool sums_in_double = false;       // averages and covariances summed in double
  bool sums_in_single = false;       // ... or in single
  bool nearest_z_offset = false;     // -0.59f instead of the catalogue's offset
  bool skip_bad_lines = false;       // --on-bad-line=skip
};

struct reference_output {
  std::string console;  // standard output after the two prompts
  std::string var_dat;
  long read = 0;
  long selected = 0;
  bool stopped_early = false;  // a line that does not hold ten numbers ended the reading
  long bad_lines = 0;          // lines that do not hold ten numbers, met or skipped
  long first_bad_line = 0;     // the first one's number, from 1
};

reference_output reference_run(const std::string& catalogue, const std::string& name,
                               float max_error, const reference_options& options = {});
