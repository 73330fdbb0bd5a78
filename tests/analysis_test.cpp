// End-to-end runs of --pca, --components and --plot: the principal
// components against numpy's eigh on the covariance matrix the run printed,
// the components against var.dat, the picture in each format, and its
// ellipses against the matrix (tests/analysis/).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "command_output.h"
#include "run_fixture.h"

namespace analysis_test {
namespace {

using namespace hueprep_test;

// A catalogue line of the given magnitudes, every error 0.01: ten values in
// the 55 columns from 164 on.
std::string object(double u, double g, double r, double i, double z) {
  char values[64];
  std::snprintf(values, sizeof values, "%.3f .01 %.3f .01 %.3f .01 %.3f .01 %.3f .01", u, g, r, i,
                z);
  return line(values);
}

// Colours of equal spread, independent: four nearly equal eigenvalues.
std::string independent_colours(int n) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> spread(-0.5, 0.5);
  std::string s;
  for (int k = 0; k < n; ++k)
    s += object(21 + spread(rng), 20, 19.5 + spread(rng), 19.4 + spread(rng), 19.3 + spread(rng));
  return s;
}

// i equal to r on every line: g-i is g-r shifted, a matrix of rank three.
std::string dependent_colours(int n) {
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> spread(-0.5, 0.5);
  std::string s;
  for (int k = 0; k < n; ++k) {
    const double r = 19.5 + spread(rng);
    s += object(21 + spread(rng), 20, r, r, 19.3 + spread(rng));
  }
  return s;
}

// Paths as shell arguments.
std::string quoted(std::initializer_list<fs::path> paths) {
  std::string s;
  for (const fs::path& p : paths) {
    s.append(" '");
    s.append(p.string());
    s.append("'");
  }
  return s;
}

// What a check of tests/analysis/ prints.
std::string check(const std::string& script, const std::string& arguments) {
  return output_of(std::string(python) + " '" + analysis_scripts + "/" + script + "' " + arguments);
}

TEST_F(Run, PrincipalComponentsAgreeWithNumpy) {
  ASSERT_EQ(make_catalogue(3000, 5, dir_ / "generated.cat"), 0);
  write_file(dir_ / "independent.cat", independent_colours(4000));
  write_file(dir_ / "dependent.cat", dependent_colours(2000));
  write_file(dir_ / "one.cat", object(21, 20, 19.5, 19.4, 19.3));
  write_file(dir_ / "none.cat", object(99.99, 20, 19.5, 19.4, 19.3));
  // Each catalogue with the counts its summary line gives.
  const std::pair<std::string, std::string> catalogues[] = {
      {"generated.cat", "   3000 records from generated.cat, selected     579."},
      {"independent.cat", "   4000 records from independent.cat, selected    4000."},
      {"dependent.cat", "   2000 records from dependent.cat, selected    2000."},
      {"one.cat", "      1 records from one.cat, selected       1."},
      {"none.cat", "      1 records from none.cat, selected       0."},
  };
  for (const auto& [name, counts] : catalogues) {
    SCOPED_TRACE(name);
    const run_result r = run("", "", "", "--pca --components comp " + name + " 0.1");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "# hueprep: Read " + counts);
    write_file(dir_ / "report", r.out);
    EXPECT_EQ(
        check("check_pca.py",
              quoted({dir_ / "report", dir_ / "var.dat", dir_ / "comp", dir_ / name}) + " 0.1"),
        "ok\n")
        << r.out;
    // Without --pca the report is what it was, to the byte.
    const run_result plain = run("", "", "", name + " 0.1");
    EXPECT_EQ(r.out.substr(0, plain.out.size()), plain.out);
    EXPECT_EQ(r.out.size(), plain.out.size() + 97 + 4 * 165);  // the header, four lines
  }
}

// Each component is F10.4 of the double product of the centred colours, as
// stored, with the loadings printed: rounded to single first, about one line
// in a few thousand would differ in its last digit, so the catalogue is
// large (14,390 objects selected, 57,560 components).
TEST_F(Run, ComponentsAreTheDoubleProjectionsOfTheStoredColours) {
  ASSERT_EQ(make_catalogue(30000, 7, dir_ / "large.cat"), 0);
  const run_result r = run("", "", "", "--pca --components comp large.cat 1");
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.out.substr(0, r.out.find('\n')),
            "# hueprep: Read   30000 records from large.cat, selected   14390.");
  write_file(dir_ / "report", r.out);
  EXPECT_EQ(
      check("check_pca.py",
            quoted({dir_ / "report", dir_ / "var.dat", dir_ / "comp", dir_ / "large.cat"}) + " 1"),
      "ok\n");
}

// The picture in each format, a valid file of its kind; the ellipses of the
// SVG against the covariance matrix.
TEST_F(Run, PlotInEveryFormat) {
  ASSERT_EQ(make_catalogue(3000, 5, dir_ / "cat.txt"), 0);
  const run_result plain = run("", "", "", "cat.txt 0.1");
  const std::string var_dat = read_file(dir_ / "var.dat");
  for (const std::string plot : {"p.png", "p.svg", "P.PDF"}) {
    SCOPED_TRACE(plot);
    const run_result r = run("", "", "", "--plot " + plot + " cat.txt 0.1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(read_file(dir_ / "var.dat"), var_dat);
    const std::string picture = read_file(dir_ / plot);
    if (plot == "p.png") {
      // The signature, then IHDR: 1600 x 1600, 8-bit RGB.
      EXPECT_EQ(picture.substr(0, 16), std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
      EXPECT_EQ(picture.substr(16, 10), std::string("\0\0\x06\x40\0\0\x06\x40\x08\x02", 10));
      EXPECT_EQ(picture.substr(picture.size() - 12, 8), std::string("\0\0\0\0IEND", 8));
    } else if (plot == "p.svg") {
      write_file(dir_ / "report", r.out);
    } else {
      EXPECT_EQ(shell("pdfinfo '" + (dir_ / plot).string() + "' | grep -q '^Pages: *1$'"), 0);
    }
  }
  // The SVG's ellipses, on the axes the PDF's labels give (one page for both).
  EXPECT_EQ(check("check_plot.py", quoted({dir_ / "report", dir_ / "p.svg", dir_ / "P.PDF"})),
            "ok\n");
  // A place the picture cannot go fails before anything is read, and leaves
  // var.dat as it was.
  const run_result r = run("", "", "", "--plot no/such/place.png cat.txt 0.1");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, " # hueprep: Error writing file no/such/place.png.\n");
  EXPECT_EQ(r.err, "hueprep: no/such/place.png: No such file or directory\n");
  EXPECT_EQ(read_file(dir_ / "var.dat"), var_dat);
}

}  // namespace
}  // namespace analysis_test
