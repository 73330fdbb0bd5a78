// End-to-end runs of --plot: the axes in the survey's true colours, the
// count of objects outside them, and the pictures of no object and of one,
// read back from the SVG and from the text of the PDF of the same page.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "command_output.h"
#include "run_fixture.h"

namespace run_picture_test {
namespace {

using namespace hueprep_test;

const std::string header =
    "psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,psfMag_i,psfMagErr_i,psfMag_z,"
    "psfMagErr_z\n";

// A row of magnitudes from g and the true colours u-g, g-r, g-i, g-z.
std::string row(double g, double ug, double gr, double gi, double gz) {
  char text[160];
  std::snprintf(text, sizeof text, "%.3f,0.01,%.3f,0.01,%.3f,0.01,%.3f,0.01,%.3f,0.01\n", g + ug, g,
                g - gr, g - gi, g - gz);
  return text;
}

// `rows` objects whose colours spread evenly on a grid, u-g symmetric
// about 1.30.
std::string cloud(int rows) {
  std::string s;
  for (int k = 0; k < rows; ++k)
    s += row(19.0 + (k % 5) * 0.1, 1.30 + (k % 41 - 20) * 0.01, 0.40 + (k * 7 % 31) * 0.01,
             0.70 + (k * 3 % 37) * 0.01, 0.90 + (k * 11 % 43) * 0.01);
  return s;
}

std::string script(const std::string& name) {
  return std::string(python) + " '" + analysis_scripts + "/" + name + "'";
}

// The PDF's words, as one line.
std::string words_of(const fs::path& pdf) {
  std::string words = output_of("pdftotext '" + pdf.string() + "' - | tr -s '\\n ' '  '");
  return words;
}

class Picture : public Run {};

// An object with u-g = 1.30 is drawn at 1.30: the ellipses' centres are the
// averages printed with the survey's offsets added back, on axes labelled
// as such.
TEST_F(Picture, AxesShowTheTrueColours) {
  write_file(dir_ / "t.csv", header + cloud(41 * 24));
  const run_result svg = run("", "", "", "--plot p.svg t.csv 0.1");
  ASSERT_EQ(svg.status, 0) << svg.err;
  ASSERT_EQ(run("", "", "", "--plot p.pdf t.csv 0.1").status, 0);
  // The averages printed are those of the offset colours, as ever: u-g less 1.32.
  EXPECT_NEAR(std::stod(svg.out.substr(svg.out.find("avg(1) =") + 8)), 1.30 - 1.32, 1e-6);
  write_file(dir_ / "report", svg.out);
  EXPECT_EQ(output_of(script("check_plot.py") + " '" + (dir_ / "report").string() + "' '" +
                      (dir_ / "p.svg").string() + "' '" + (dir_ / "p.pdf").string() + "'"),
            "ok\n");
  const std::string words = words_of(dir_ / "p.pdf");
  for (const char* label : {"u\xe2\x88\x92g [mag]", "g\xe2\x88\x92z [mag]", "1.3 "})
    EXPECT_NE(words.find(label), std::string::npos) << label << " in " << words;
  // One object, u-g = 1.30, g-r = 0.50, g-i = 0.80, g-z = 1.00: each
  // histogram's bar stands at its colour.
  write_file(dir_ / "one.csv", header + row(19.0, 1.30, 0.50, 0.80, 1.00));
  ASSERT_EQ(run("", "", "", "--plot one.svg one.csv 0.1").status, 0);
  ASSERT_EQ(run("", "", "", "--plot one.pdf one.csv 0.1").status, 0);
  EXPECT_EQ(output_of(script("check_plot.py") + " --object '" + (dir_ / "one.svg").string() +
                      "' '" + (dir_ / "one.pdf").string() + "' 1.30 0.50 0.80 1.00"),
            "ok\n");
}

// A far outlier neither widens the axes nor goes unsaid: the picture counts
// the objects outside them.
TEST_F(Picture, CountsTheObjectsOutsideTheAxes) {
  std::string t = header + cloud(4000);
  for (const double far : {30.0, 35.0, -20.0}) t += row(19.0, 1.3, 0.5, 0.8, far);
  write_file(dir_ / "t.csv", t);
  const run_result r = run("", "", "", "--plot p.pdf t.csv 0.1");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string words = words_of(dir_ / "p.pdf");
  EXPECT_NE(words.find("3 of 4,003 objects outside the axes"), std::string::npos) << words;
  // The axes of g-z are the cloud's, not stretched to the outliers.
  EXPECT_EQ(words.find(" 30 "), std::string::npos) << words;
  EXPECT_EQ(output_of(script("check_labels.py") + " '" + (dir_ / "p.pdf").string() + "'"), "ok\n");
}

// With no object, or one, the picture says so, in every format, its labels
// clear of each other (as of colours of hardly any spread, or of huge
// values); a colour that is not finite fails nothing.
TEST_F(Picture, NoObjectAndOneObject) {
  const struct {
    const char* what;
    std::string table;
    const char* says;
    const char* tick = "";  // a tick's label the picture shows
  } cases[] = {
      {"no object", header, "No object was selected: there is nothing to draw."},
      {"one object", header + row(19.0, 1.3, 0.5, 0.8, 1.0),
       "One object was selected: it has no spread to draw."},
      {"two objects", header + row(19.0, 1.3, 0.5, 0.8, 1.0) + row(19.5, 1.2, 0.4, 0.9, 1.1),
       "0 of 2 objects outside the axes"},
      // u-g and g-r differ by a unit in the last place of u and r: six
      // digits would label every tick of u-g 1.4.
      {"hardly any spread",
       header + "21.4,.01,20,.01,19.55,.01,19.4,.01,19.3,.01\n" +
           "21.400002,.01,20,.01,19.550002,.01,19.4,.01,19.3,.01\n",
       "0 of 2 objects outside the axes", "1.4000005"},
      {"huge colours",
       header + "-3e38,.01,20,.01,19.5,.01,19.4,.01,19.3,.01\n" +
           "-1e38,.01,20,.01,-2e38,.01,19.4,.01,19.3,.01\n",
       "0 of 2 objects outside the axes", "-2.5e+38"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir_ / "t.csv", c.table);
    for (const std::string plot : {"p.png", "p.svg", "p.pdf"}) {
      const run_result r = run("", "", "", "--plot " + plot + " t.csv 0.1");
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_GT(fs::file_size(dir_ / plot), 1000u);
    }
    EXPECT_NE(words_of(dir_ / "p.pdf").find(c.says), std::string::npos) << words_of(dir_ / "p.pdf");
    EXPECT_NE(words_of(dir_ / "p.pdf").find(c.tick), std::string::npos) << words_of(dir_ / "p.pdf");
    EXPECT_EQ(output_of(script("check_labels.py") + " '" + (dir_ / "p.pdf").string() + "'"),
              "ok\n");
    // One page for every format: 800 x 800 points.
    EXPECT_EQ(
        shell("pdfinfo '" + (dir_ / "p.pdf").string() + "' | grep -q '^Page size: *800 x 800 pts'"),
        0);
    // And no date of its making, which would differ from run to run.
    EXPECT_NE(shell("pdfinfo '" + (dir_ / "p.pdf").string() + "' | grep -q '^CreationDate:'"), 0);
    EXPECT_NE(read_file(dir_ / "p.svg").find("width=\"800pt\" height=\"800pt\""),
              std::string::npos);
  }
  // The fixed-column text has no markers: an infinite magnitude gives an
  // infinite average, and still a picture.
  write_file(dir_ / "cat.txt", line("-Inf NaN 19.0 .03 18.5 .03 18.3 .03 18.2 .03") +
                                   line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03") +
                                   line("20.4 .03 19.1 .03 18.4 .03 18.2 .03 18.1 .03"));
  const run_result r = run("", "", "", "--plot p.png cat.txt 0.1");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("avg(1) =              -Infinity"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace run_picture_test
