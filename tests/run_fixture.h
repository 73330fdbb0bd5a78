#pragma once
// What the end-to-end tests share: a scratch working directory per test,
// runs of the built program in it, the fixture files, and the check of a run
// against the plain model of a run (reference.h).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "reference.h"

namespace hueprep_test {

namespace fs = std::filesystem;

// Where the programs and scripts the runs use are, in this build and this
// clone: CMake writes them into test_paths.cpp, so that the test files
// compile to the same units in every clone.
extern const std::string hueprep_bin, hueprep_mpi_bin, make_catalogue_bin, peak_rss_bin,
    duckdb_sql_bin, not_cairo_library, mpiexec, tables_script, text_tables_script, votables_script,
    photometry_script, table_check_script, analysis_scripts, examples_dir;

inline const std::string prompt_name = "# hueprep: Input filename of the Sloan DSS catalogue: \n";
inline const std::string prompt_error =
    "# hueprep: Maximum magnitude error for 4 colour indices: \n";
inline const std::string prompts = prompt_name + prompt_error;
inline const std::string input_failure = " # hueprep: Error reading standard input.\n";

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const fs::path& p, const std::string& content) {
  std::ofstream(p, std::ios::binary) << content;
}

// A catalogue line with `values` in columns 164-218 and filler elsewhere.
inline std::string line(const std::string& values, std::size_t size = 643) {
  std::string s = "SDSS J012345.67+012345.6 1237650000000000000  20.857374  +1.234567 GALAXY";
  s.resize(163, ' ');
  s += values;
  s.resize(218, ' ');
  while (s.size() < size) s += " 12.3456";
  s.resize(size);
  return s + '\n';
}

// `lines` copies of one short catalogue line, an object that passes a
// maximum error of 0.1.
inline std::string repeated_catalogue(long lines) {
  const std::string row = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03", 219);
  std::string s;
  s.reserve(row.size() * static_cast<std::size_t>(lines));
  for (long k = 0; k < lines; ++k) s += row;
  return s;
}

// Values at the edges of the single range: infinities and NaN among the
// magnitudes and errors, the largest single, overflow, subnormals, underflow.
inline std::string edge_catalogue() {
  return line("-Inf NaN 19.0 .03 18.5 1.4E-45 18.3 1E-46 18.2 .03") +
         line("3.4028235E38 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03") +
         line("20.0 1E39 19.0 .03 18.5 .03 18.3 .03 18.2 .03") +
         line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03");
}

// Runs shell text; its exit status as std::system gives it.
inline int shell(const std::string& text) { return std::system(text.c_str()); }

// The shell text that runs `command` (a program and its arguments, with any
// variable assignments before it) in `dir` after `setup`, with
// `redirections`. Every run of the program in these tests goes through it.
inline std::string command_in(const fs::path& dir, const std::string& setup,
                              const std::string& command, const std::string& redirections) {
  return "cd '" + dir.string() + "' || exit 99; " + setup + " exec " + command + " " + redirections;
}

// astropy, as Debian installs it: not whatever python3 comes first on PATH.
inline constexpr const char* python = "/usr/bin/python3";

// Writes the tables of `catalogue`, its values as CSV, TSV, ECSV and FITS,
// into `dir` (tests/tables/make_tables.py): 0 when they were written.
inline int make_tables_of(const fs::path& catalogue, const fs::path& dir) {
  return shell(std::string(python) + " '" + tables_script + "' '" + catalogue.string() + "' '" +
               dir.string() + "'");
}

// Writes `lines` generated catalogue lines to `path`.
inline int make_catalogue(int lines, int seed, const fs::path& path) {
  return shell("'" + make_catalogue_bin + "' " + std::to_string(lines) + " " +
               std::to_string(seed) + " > '" + path.string() + "'");
}

struct run_result {
  std::string out, err;
  int status = -1;
  long max_rss_kb = 0;  // peak resident memory of the run
};

// One scratch working directory per test, removed afterwards.
class Run : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/hueprep-run-XXXXXX";
    root_ = mkdtemp(pattern);
    dir_ = root_ / "work";
    fs::create_directory(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }

  // Runs hueprep in the working directory with `input` on standard input;
  // `setup` is shell text run just before it (limits, umask), `args` the
  // command line's arguments as shell text.
  run_result run(const std::string& input, const std::string& setup = "",
                 const std::string& output = "", const std::string& args = "") {
    write_file(root_ / "stdin", input);
    const std::string out = output.empty() ? (root_ / "stdout").string() : output;
    const std::string command = command_in(
        dir_, setup,
        "'" + peak_rss_bin + "' '" + (root_ / "rss").string() + "' '" + hueprep_bin + "' " + args,
        "< '" + (root_ / "stdin").string() + "' > '" + out + "' 2> '" +
            (root_ / "stderr").string() + "'");
    const int status = shell(command);
    run_result r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.max_rss_kb = std::atol(read_file(root_ / "rss").c_str());
    if (output.empty()) r.out = read_file(root_ / "stdout");
    r.err = read_file(root_ / "stderr");
    return r;
  }

  // Writes `lines` generated catalogue lines as cat.txt, and its tables
  // beside it.
  void make_tables(int lines, int seed) {
    ASSERT_EQ(make_catalogue(lines, seed, dir_ / "cat.txt"), 0);
    ASSERT_EQ(make_tables_of(dir_ / "cat.txt", dir_), 0);
  }

  // bad.txt: fixed-column lines, a bad one and blank ones among them;
  // quoted.csv: quoted fields that hold line ends, a blank line and a bad
  // row.
  void write_bad_and_quoted() {
    const std::string good = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03", 219);
    const std::string bad = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 x", 219);
    write_file(dir_ / "bad.txt", good + good + "\n" + good + bad + good + "\n\n" + good + "\n");
    write_file(dir_ / "quoted.csv",
               "name,u,err_u,g,err_g,r,err_r,i,err_i,z,err_z\n"
               "\"a\nb\",20,.03,19,.03,18.5,.03,18.3,.03,18.2,.03\n"
               "\"c\n\n\nd\",20,.04,19,.03,18.5,.03,18.3,.03,18.2,.03\n\n"
               "e,20,.05,19,.03,18.5,.03,18.3,.03,18.2,x\n"
               "\"f,\n\",20,.06,19,.03,18.5,.03,18.3,.03,18.2,.03\n");
  }

  // The names left in the working directory.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }

  // Runs on `catalogue` and checks the whole output against the model; with
  // `skip`, under --on-bad-line=skip.
  reference_output check_against_model(const std::string& catalogue, const std::string& max_error,
                                       bool skip = false) {
    write_file(dir_ / "cat.txt", catalogue);
    const run_result r =
        run("cat.txt\n" + max_error + "\n", "", "", skip ? "--on-bad-line=skip" : "");
    const reference_output expected = reference_run(
        catalogue, "cat.txt", std::strtof(max_error.c_str(), nullptr), {.skip_bad_lines = skip});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, prompts + expected.console);
    EXPECT_EQ(read_file(dir_ / "var.dat"), expected.var_dat);
    // The warnings: where the reading stopped short of the end, or the lines
    // it skipped, and that nothing was selected.
    std::string warnings;
    const std::string bad = std::to_string(expected.bad_lines);
    const std::string first = std::to_string(expected.first_bad_line);
    if (expected.stopped_early)
      warnings = "hueprep: warning: reading stopped at line " + first +
                 " of cat.txt: columns 164-218 do not hold ten numbers; the rest of the file was "
                 "not read\n";
    else if (expected.bad_lines != 0)
      warnings = "hueprep: warning: skipped " + bad +
                 (expected.bad_lines == 1 ? " line" : " lines") +
                 " of cat.txt whose columns 164-218 do not hold ten numbers, the first at line " +
                 first + "\n";
    if (expected.selected == 0)
      warnings += catalogue.empty() ? "hueprep: warning: cat.txt: the catalogue is empty"
                                    : "hueprep: warning: no object was selected (maximum error ";
    EXPECT_EQ(r.err.substr(0, warnings.size()), warnings);
    if (expected.selected != 0) {
      EXPECT_EQ(r.err, warnings);
    }
    return expected;
  }

  fs::path root_, dir_;
};

// Everything after the summary line, which names the catalogue.
inline std::string after_summary(const std::string& out) {
  const std::size_t summary = out.find("# hueprep: Read ");
  return summary == std::string::npos ? out : out.substr(out.find('\n', summary) + 1);
}

}  // namespace hueprep_test
