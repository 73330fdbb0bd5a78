// End-to-end runs on fixed-column catalogues, against the plain model of a
// run: the lines read and selected, bad lines, the arithmetic to the last
// digit, awkward layouts, numbers at the edges of the single range, and
// catalogues read from pipes and descriptors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "run_fixture.h"

namespace run_reading_test {
namespace {

using namespace hueprep_test;

// Each small catalogue carries counts worked out by hand, so the model itself is checked as well
// as the program. In the worked example two errors of .03 combine to sqrt(.03² + .03²), about
// 0.042, which is why a limit of 0.05 keeps it and 0.04 drops it.
TEST_F(Run, CatalogueReadingAndSelection) {
  const std::string ok = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03");
  const std::string other = line("21.3 .05 20.1 .02 19.2 .02 18.9 .02 18.7 .04");
  struct Case {
    const char* what;
    std::string catalogue;
    std::string max_error;
    // Lines taken in before the reading stops, and those of them that pass the limits. A line
    // whose magnitude is 99.0 raises only the first count.
    long read, selected;
  } cases[] = {
      {"short header line", "# u g r i z\n" + ok, "0.1", 0, 0},
      {"text in the slice", ok + line("u err_u g err_g r err_r i err_i z err_z") + ok, "0.1", 1, 1},
      {"blank line stops reading", ok + other + "\n" + ok, "0.1", 2, 2},
      {"nine numbers stop reading", ok + line("20 .03 19 .03 18 .03 18 .03 18") + ok, "0.1", 1, 1},
      {"magnitude 99.0 is counted, not selected",
       ok + line("20.0 .03 19.0 .03 99.0 .03 18.3 .03 18.2 .03") + other, "0.1", 3, 2},
      {"magnitude 98.99 passes", line("98.99 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03"), "0.1", 1,
       1},
      {"error limit 0.05 keeps the worked example", ok, "0.05", 1, 1},
      {"error limit 0.04 drops it", ok, "0.04", 1, 0},
      {"negative limit selects nothing", ok + other, "-1", 2, 0},
      {"limit 0 selects exact objects only", ok + line("20 0 19 0 18 0 18 0 17 0"), "0", 2, 1},
      {"NaN errors pass", line("20.0 NaN 19.0 .03 18.5 .03 18.3 .03 18.2 .03"), "0.1", 1, 1},
      {"more than ten numbers", line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03 7 junk"), "0.1",
       1, 1},
      {"no final line end", ok + other.substr(0, other.size() - 1), "0.1", 2, 2},
      {"short lines are padded", line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03", 210) + ok,
       "0.1", 2, 2},
      {"CRLF line ends", ok.substr(0, 642) + "\r\n" + other.substr(0, 642) + "\r\n", "0.1", 2, 2},
      {"a 600 kB line", line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03", 600000) + other, "0.1",
       2, 2},
      {"blank lines at the end are no bad lines", ok + other + "\n   \n\t\r\n\n", "0.1", 2, 2},
      {"blank lines before a last line are", ok + "\n \n" + other, "0.1", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const reference_output expected = check_against_model(c.catalogue, c.max_error);
    char summary[128];
    // %7ld pads the counts to seven places, as the report does, so the spaces are part of what is
    // compared.
    std::snprintf(summary, sizeof summary,
                  "# hueprep: Read %7ld records from cat.txt, selected %7ld.\n", c.read,
                  c.selected);
    // Only the opening of the report is compared here, because the text after the summary line has
    // no hand-written counterpart.
    EXPECT_EQ(expected.console.substr(0, std::strlen(summary)), summary);
  }
}

// Catalogues joined with their headers, blank lines between and after
// them: read up to the first header, or past every bad line.
TEST_F(Run, BadLinesStopOrAreSkipped) {
  const fs::path part = root_ / "part.cat";
  ASSERT_EQ(make_catalogue(400, 13, part), 0);
  const std::string header = "# objID ra dec psfMag_u psfMagErr_u ...\n";
  const std::string catalogue = read_file(part);
  // Between the copies stand a blank line and a header, twice over, which makes four bad lines.
  // The two line ends at the very end are trailing blanks and add none. Without skipping, the
  // first blank line ends the reading after 400 rows.
  const std::string joined =
      catalogue + "\n" + header + catalogue + "\r\n" + header + catalogue + "\n\n";
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    const reference_output expected = check_against_model(joined, "0.1", skip);
    EXPECT_EQ(expected.read, skip ? 1200 : 400);
    EXPECT_EQ(expected.bad_lines, skip ? 4 : 1);
  }
}

// A realistic catalogue: the program matches the model to the last digit,
// and the model shows that each shortcut in the arithmetic would not.
TEST_F(Run, GeneratedCatalogueMatchesTheExactModel) {
  const fs::path path = root_ / "generated.cat";
  ASSERT_EQ(make_catalogue(3000, 5, path), 0);
  const std::string catalogue = read_file(path);
  const reference_output exact = check_against_model(catalogue, "0.1");
  // Guards against an empty comparison: with few rows selected, the rounding differences sought
  // below might never show.
  EXPECT_GT(exact.selected, 300);

  // Each entry switches on a single shortcut and leaves the other options at their defaults, so a
  // difference can be laid to that shortcut alone.
  const reference_options shortcuts[] = {{.corrected_in_single = true},
                                         {.sums_in_double = true},
                                         {.sums_in_single = true},
                                         {.nearest_z_offset = true}};
  for (const auto& o : shortcuts) {
    const reference_output wrong = reference_run(catalogue, "cat.txt", 0.1f, o);
    // Only the model runs here. Equal outputs would mean that this catalogue cannot tell the
    // shortcut from the exact arithmetic, and that the match above proves less than it seems to.
    EXPECT_NE(wrong.console + wrong.var_dat, exact.console + exact.var_dat);
  }
}

// Layouts that change on every line, then fixed ones, then changing ones
// again: each reader in turn, the same values.
TEST_F(Run, VaryingAndFixedLayoutsMatchTheExactModel) {
  const fs::path varying = root_ / "varying.cat", fixed = root_ / "fixed.cat";
  ASSERT_EQ(make_catalogue(2000, 7, fixed), 0);
  ASSERT_EQ(shell("'" + make_catalogue_bin + "' --varying 2000 8 > '" + varying.string() + "'"), 0);
  const std::string v = read_file(varying);
  // The varying rows come both before and after the fixed ones, so the layout changes in both
  // directions within one run: 3 x 2000 rows make the 6000 expected.
  const reference_output exact = check_against_model(v + read_file(fixed) + v, "0.1");
  EXPECT_EQ(exact.read, 6000);
  EXPECT_GT(exact.selected, 600);
}

// Hand-made rows where a double sum loses bits the extended sum keeps, and
// where an error computed in double falls one unit below the maximum.
TEST_F(Run, CraftedRowsNeedTheExtendedFormat) {
  // -67108864 is -2^26. The u-g of the first and third rows are -2^26 and +2^26, which cancel and
  // leave the second row's small values to show any lost bits. The square of such a colour is
  // 2^52, where neighbouring doubles are 1 apart. In the fourth row, 0.09299 and 0.01123 combine
  // to about 0.09366564, so close to the limit that the rounding decides whether the row passes.
  const std::string catalogue = line("-67108864 0 0 0 0 0 0 0 0 0") +
                                line("1.3323456789 0 0 0 0.45 0 0.55 0 0.59 0") +
                                line("0 0 -67108864 0 -67108864 0 -67108864 0 -67108864 0") +
                                line("20.0 0.09299 19.0 0.01123 18.5 .01 18.3 .01 18.2 .01");
  const reference_output exact = check_against_model(catalogue, "0.0936656445");
  EXPECT_EQ(exact.selected, 3);
  for (const auto& o :
       {reference_options{.errors_in_double = true}, reference_options{.sums_in_double = true}}) {
    // The limit is written twice, as text for the check above and as a float here; change both
    // together, or the two outputs differ for the wrong reason.
    const reference_output wrong = reference_run(catalogue, "cat.txt", 0.0936656445f, o);
    EXPECT_NE(wrong.console + wrong.var_dat, exact.console + exact.var_dat);
  }
}

// Catalogues in the layouts archives really hold: values in every free
// format, tabs and commas, short, long and very long lines, CRLF, and no
// final line end.
std::string awkward_catalogue(unsigned seed, int lines) {
  // The seed fixes the engine's sequence. Adding or removing a pick() shifts every draw after it
  // and so changes the rest of the catalogue.
  std::mt19937 rng(seed);
  // Gives 0 to n - 1; n must be above zero.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto number = [&](double v) {
    char text[32];
    // Four of the eight draws fall to the default, so about half of the numbers have three plain
    // decimals.
    switch (pick(8)) {
      case 0:
        std::snprintf(text, sizeof text, "%.2e", v);
        break;
      case 1: {
        // %.1E writes an E for any finite value, so strchr finds one to replace: 20.13 becomes
        // 2.0E+01, then 2.0D+01 or 2.0d+01.
        std::snprintf(text, sizeof text, "%.1E", v);
        *std::strchr(text, 'E') = pick(2) ? 'D' : 'd';
        break;
      }
      case 2:
        std::snprintf(text, sizeof text, "%+.2f", v);
        break;
      case 3:
        std::snprintf(text, sizeof text, "%.5f", v);
        break;
      default:
        std::snprintf(text, sizeof text, "%.3f", v);
        break;
    }
    std::string t = text;
    // rfind at position 0 tests the prefix only, so 10.5 and +0.03 stay as they are.
    if (t.rfind("0.", 0) == 0 && pick(2)) t.erase(0, 1);  // .031
    return t;
  };
  const char* separators[] = {" ", "  ", "\t", " \t ", ",", ", ", " ,", " , "};
  // The plain form has a bounded width: five pairs of 5 + 1 + 4 characters and four blanks between
  // them make 54, within the 55 columns. It relies on magnitudes with two digits before the point
  // and errors below 1, since substr cuts at fixed places.
  auto values_of_line = [&](bool plain) {
    std::string values;
    for (int b = 0; b < 5; ++b) {
      // About one magnitude in forty is 99.99, which is read but keeps its row from being
      // selected; the others run from 14 to just under 23.
      const double mag = pick(40) == 0 ? 99.99 : 14.0 + 9.0 * pick(10000) / 1e4;
      const double err = 0.002 + 0.2 * pick(10000) / 1e4;
      const std::string sep = plain ? " " : separators[pick(8)];
      values += (plain ? std::to_string(mag).substr(0, 5) : number(mag)) + sep +
                (plain ? std::to_string(err).substr(1, 4) : number(err));
      if (b < 4) values += plain ? " " : separators[pick(8)];
    }
    return values;
  };
  std::string s;
  for (int k = 0; k < lines; ++k) {
    // The values must fit their 55 columns.
    std::string values = values_of_line(false);
    // Wide formats and separators can overflow the slice, so up to twenty new drafts are tried
    // before the plain form, which fits, is taken.
    for (int attempt = 0; values.size() > 55 && attempt < 20; ++attempt)
      values = values_of_line(false);
    if (values.size() > 55) values = values_of_line(true);
    std::size_t size = 643;
    // Seven draws in ten, and nearly all of case 2, keep the usual 643. Case 0 ends the line close
    // behind its values, which follow 163 other columns. The 300000 comes up about once in 500
    // lines.
    switch (pick(10)) {
      case 0:
        size = 163 + std::min<std::size_t>(values.size(), 55) + static_cast<std::size_t>(pick(3));
        break;
      case 1:
        size = 700 + static_cast<std::size_t>(pick(4000));
        break;
      case 2:
        if (pick(50) == 0) size = 300000;
        break;
    }
    std::string l = line(values, std::max<std::size_t>(size, 164));
    if (pick(10) == 0) {
      // The line feed at the end gives way to a carriage return and is then put back, so a CRLF
      // line is one character longer than its drawn size.
      l.back() = '\r';
      l += '\n';
    }
    s += l;
  }
  // Needs at least one line, as pop_back on an empty string is undefined. After a CRLF line, a
  // lone carriage return is left at the end.
  if (pick(2)) s.pop_back();  // no final line end
  return s;
}

TEST_F(Run, AwkwardCataloguesMatchTheModel) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    const std::string catalogue = awkward_catalogue(seed, 1500);
    const reference_output expected = check_against_model(catalogue, "0.15");
    // All 1500 lines must count as read: none of these layouts may pass for a bad line and stop
    // the reading.
    EXPECT_EQ(expected.read, 1500);
  }
}

TEST_F(Run, EdgeNumbersMatchTheModel) {
  // Besides an ordinary limit, these are one above the largest single, one that is not a number,
  // and one too small for the smallest single above zero.
  for (const char* max_error : {"0.1", "1E39", "NaN", "1E-46"}) {
    SCOPED_TRACE(max_error);
    check_against_model(edge_catalogue(), max_error);
  }
}

TEST_F(Run, CatalogueFromPipesAndDescriptors) {
  const fs::path generated = root_ / "generated.cat";
  ASSERT_EQ(make_catalogue(2000, 9, generated), 0);
  fs::copy_file(generated, dir_ / "cat.txt");
  const run_result plain = run("cat.txt\n0.1\n");
  ASSERT_EQ(plain.status, 0);
  // Kept now, because the loop below removes the file before each run.
  const std::string var_dat = read_file(dir_ / "var.dat");
  const std::string fifo = (root_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    const char* what;
    // The setup is shell text run ahead of the program. Opening a FIFO waits for its other end, so
    // the writers go to the background; exec 3< leaves descriptor 3 open for the program to
    // inherit.
    std::string input, setup;
  } cases[] = {
      {"a FIFO", fifo + "\n0.1\n", "cat cat.txt > '" + fifo + "' &"},
      {"a descriptor on the file", "/dev/fd/3\n0.1\n", "exec 3< cat.txt;"},
      {"a descriptor on a pipe", "/dev/fd/3\n0.1\n",
       "cat cat.txt > '" + fifo + "' & exec 3< '" + fifo + "';"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Otherwise a run that wrote nothing would pass on the file left by the run before.
    fs::remove(dir_ / "var.dat");
    const run_result r = run(c.input, c.setup);
    EXPECT_EQ(r.status, 0);
    // The summary names the catalogue, which differs from case to case, so it is matched only up
    // to that name and the rest of the report is compared separately.
    EXPECT_NE(r.out.find("# hueprep: Read    2000 records from "), std::string::npos);
    EXPECT_EQ(after_summary(r.out), after_summary(plain.out));
    EXPECT_EQ(read_file(dir_ / "var.dat"), var_dat);
    EXPECT_EQ(r.err, "");
  }
}

// Standard input redirected from a FIFO whose writer has gone, and the FIFO
// named as the catalogue: opened again, it would wait for a writer for
// ever. It is read through standard input, which holds its bytes.
TEST_F(Run, FifoThatIsStandardInputIsReadThroughIt) {
  const std::string catalogue = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03") +
                                line("21.3 .05 20.1 .02 19.2 .02 18.9 .02 18.7 .04");
  write_file(dir_ / "cat.txt", catalogue);
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const int status = shell("cd '" + dir_.string() +
                           "' && { cat cat.txt > fifo & } && exec 3< fifo && wait && timeout 20 '" +
                           hueprep_bin + "' fifo 0.1 <&3 > out 2> err");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << read_file(dir_ / "err");
  const reference_output model = reference_run(catalogue, "fifo", 0.1f);
  EXPECT_EQ(read_file(dir_ / "out"), model.console);
  EXPECT_EQ(read_file(dir_ / "var.dat"), model.var_dat);
}

}  // namespace
}  // namespace run_reading_test
