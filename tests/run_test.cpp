// End-to-end runs of the built program: standard output, exit status and
// the files left in the working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "run_fixture.h"

namespace {

using namespace hueprep_test;

// The same ten values serve many tests here: five magnitudes in the order u g r i z, each followed
// by its error. With every error .03, each colour error is sqrt(.03² + .03²), about 0.0424, so a
// maximum error of 0.05 keeps the row and 0.04 drops it.
const std::string worked_example = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03");

// Each case feeds one whole dialogue on standard input and fixes what the program must answer.
// Input that ends early, or holds only blank lines where the maximum error belongs, counts as a
// missing answer, while text there counts as a wrong one. The accepted cases show that blanks
// after the name, empty lines before the number, words after it and a missing final line end do no
// harm.
TEST_F(Run, DialogueFailuresAndNames) {
  write_file(dir_ / "cat.txt", worked_example);
  const std::string summary_cat =
      "# hueprep: Read       1 records from cat.txt, selected       1.\n";
  const std::string why = "hueprep: standard input: ";
  struct Case {
    std::string input, out;
    int status;
    std::string err;
  } cases[] = {
      {"", prompt_name + input_failure, 1, why + "no catalogue name (the input ended)\n"},
      {"cat.txt\n", prompts + input_failure, 1, why + "no maximum error (the input ended)\n"},
      {"cat.txt\nabc\n", prompts + input_failure, 1, why + "the maximum error is not a number\n"},
      {"cat.txt\n\n  \n", prompts + input_failure, 1, why + "no maximum error (the input ended)\n"},
      {"nope   \n0.1\n", prompts + " # hueprep: Error reading file nope.\n", 1,
       "hueprep: nope: No such file or directory\n"},
      {"cat.txt   \n\n\n 0.05 trailing words\n", prompts + summary_cat, 0, ""},
      {"cat.txt\n0.05", prompts + summary_cat, 0, ""},
  };
  for (const auto& c : cases) {
    // The cases share one working directory, so a var.dat from an earlier success must go first.
    // Otherwise the checks below on whether the file exists would tell nothing about this run.
    fs::remove(dir_ / "var.dat");
    const run_result r = run(c.input);
    EXPECT_EQ(r.status, c.status) << c.input;
    EXPECT_EQ(r.err, c.err) << c.input;
    // A failed run is compared to its last byte, since nothing may follow the error message. A
    // good run is compared only up to the summary line, because the averages and covariances that
    // follow are the concern of the tests against the model.
    if (c.status != 0) {
      EXPECT_EQ(r.out, c.out) << c.input;
      EXPECT_FALSE(fs::exists(dir_ / "var.dat")) << c.input;
    } else {
      EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.input;
      EXPECT_TRUE(fs::exists(dir_ / "var.dat")) << c.input;
    }
  }
}

// Every row is checked twice. check_against_model sets the program against the reference model,
// and the hand-counted numbers of the row are then held against the model's own summary, so an
// error shared by program and model would still show.
TEST_F(Run, CatalogueReadingAndSelection) {
  const std::string ok = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03");
  const std::string other = line("21.3 .05 20.1 .02 19.2 .02 18.9 .02 18.7 .04");
  struct Case {
    const char* what;
    std::string catalogue;
    std::string max_error;
    // `read` counts the lines taken before the reading stopped, `selected` those that also pass
    // the cuts. A magnitude of 99.0 is read but not selected while 98.99 passes. The error limit
    // is inclusive: with limit 0 the row of zero errors is kept. A NaN error does not exceed any
    // limit, so it passes.
    long read, selected;
  } cases[] = {
      {"short header line", "# u g r i z\n" + ok, "0.1", 0, 0},
      {"text in the slice", line("u err_u g err_g r err_r i err_i z err_z") + ok, "0.1", 0, 0},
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
    // %7ld pads the counts to at least seven columns, as the program's summary does, so the spaces
    // are part of what is compared.
    std::snprintf(summary, sizeof summary,
                  "# hueprep: Read %7ld records from cat.txt, selected %7ld.\n", c.read,
                  c.selected);
    EXPECT_EQ(expected.console.substr(0, std::strlen(summary)), summary);
  }
}

// Catalogues joined with their headers, blank lines between and after
// them: read up to the first header, or past every bad line.
TEST_F(Run, BadLinesStopOrAreSkipped) {
  // The joined text holds 400 good lines three times over. The bad lines are the blank line and
  // the header after the first part and again after the second, four in all; the blank lines at
  // the very end are not counted. Skipping therefore reads 1200 records past 4 bad lines, while
  // stopping ends at the first blank line with 400 records and 1 bad line.
  const fs::path part = root_ / "part.cat";
  ASSERT_EQ(make_catalogue(400, 13, part), 0);
  const std::string header = "# objID ra dec psfMag_u psfMagErr_u ...\n";
  const std::string catalogue = read_file(part);
  const std::string joined =
      catalogue + "\n" + header + catalogue + "\r\n" + header + catalogue + "\n\n";
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    const reference_output expected = check_against_model(joined, "0.1", skip);
    EXPECT_EQ(expected.read, skip ? 1200 : 400);
    EXPECT_EQ(expected.bad_lines, skip ? 4 : 1);
  }
}

// An empty catalogue file.
TEST_F(Run, NoSelectedObjectsGiveNaNAveragesAndNegativeZeroCovariances) {
  // An empty file is still a successful run with status 0: the report and the two header lines of
  // var.dat are written, and only a warning on standard error tells the user why the numbers are
  // void.
  write_file(dir_ / "cat.txt", "");
  const run_result r = run("cat.txt\n0.1\n");
  std::string report = "# hueprep: Read       0 records from cat.txt, selected       0.\n";
  for (int j = 1; j <= 4; ++j)
    report += "# avg(" + std::to_string(j) + ") =                    NaN\n";
  // The report is compared as text, so the sign of zero matters: "-0.0000000000000000" and
  // "0.0000000000000000" are equal as numbers but not as output. Four columns of 22 characters
  // make each row, with the line end after the fourth.
  report += "# cov(i,j) = \n";
  for (int j = 1; j <= 4; ++j)
    for (int l = 1; l <= 4; ++l)
      report += l < 4 ? "   -0.0000000000000000" : "   -0.0000000000000000\n";
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, prompts + report);
  EXPECT_EQ(
      read_file(dir_ / "var.dat"),
      "# Colour indices (and their errors) used in the PCA analysis of the Sloan DSS catalogue\n"
      "# u-g & (u-g)_err & g-r & (g-r)_err & g-i & (g-i)_err & g-z & (g-z)_err \n");
  EXPECT_EQ(r.err, "hueprep: warning: cat.txt: the catalogue is empty; no object was selected\n");
  // The exact set of names also proves that no temporary file stayed behind beside var.dat.
  EXPECT_EQ(files(), (std::set<std::string>{"cat.txt", "var.dat"}));
#if !defined(HUEPREP_SANITIZE)
  // max_rss_kb is in kB, so the limit is 32 MB. Sanitizer builds skip it because the
  // instrumentation itself takes far more memory than the program.
  EXPECT_LT(r.max_rss_kb, 32 * 1024);
#endif
}

// A realistic catalogue: the program matches the model to the last digit,
// and the model shows that each shortcut in the arithmetic would not.
TEST_F(Run, GeneratedCatalogueMatchesTheExactModel) {
  const fs::path path = root_ / "generated.cat";
  ASSERT_EQ(make_catalogue(3000, 5, path), 0);
  const std::string catalogue = read_file(path);
  // check_against_model runs the program and the model on the same text and returns the model's
  // result, which is the reference for the shortcuts below. The lower bound on the selected rows
  // keeps the comparison from passing on a report with almost nothing summed.
  const reference_output exact = check_against_model(catalogue, "0.1");
  EXPECT_GT(exact.selected, 300);

  // Each entry turns on one shortcut and leaves the other options at their defaults. The
  // inequality below tests the catalogue, not the program: if a shortcut gave the same digits, the
  // match above could not tell a program that takes it from one that does not. Changing the seed
  // or the number of rows may lose that.
  const reference_options shortcuts[] = {{.corrected_in_single = true},
                                         {.sums_in_double = true},
                                         {.sums_in_single = true},
                                         {.nearest_z_offset = true}};
  for (const auto& o : shortcuts) {
    // The limit must be the float 0.1f, the same value the text "0.1" stands for in the exact run;
    // any other limit could change the selection and make the outputs differ for the wrong reason.
    const reference_output wrong = reference_run(catalogue, "cat.txt", 0.1f, o);
    EXPECT_NE(wrong.console + wrong.var_dat, exact.console + exact.var_dat);
  }
}

// Layouts that change on every line, then fixed ones, then changing ones
// again: each reader in turn, the same values.
TEST_F(Run, VaryingAndFixedLayoutsMatchTheExactModel) {
  // 2000 varying lines, 2000 fixed ones and the same 2000 varying ones again make the 6000 records
  // expected below. Putting the varying part on both sides forces the change of layout in both
  // directions within one reading, and a line lost at either joint would show in the count.
  const fs::path varying = root_ / "varying.cat", fixed = root_ / "fixed.cat";
  ASSERT_EQ(make_catalogue(2000, 7, fixed), 0);
  ASSERT_EQ(shell("'" MAKE_CATALOGUE_BIN "' --varying 2000 8 > '" + varying.string() + "'"), 0);
  const std::string v = read_file(varying);
  const reference_output exact = check_against_model(v + read_file(fixed) + v, "0.1");
  EXPECT_EQ(exact.read, 6000);
  EXPECT_GT(exact.selected, 600);
}

// Hand-made rows where a double sum loses bits the extended sum keeps, and
// where an error computed in double falls one unit below the maximum.
TEST_F(Run, CraftedRowsNeedTheExtendedFormat) {
  // The first and third rows give u-g near -2^26 and +2^26, which cancel in the sum, but their
  // squares are near 2^52, where neighbouring doubles lie 1 apart. The fraction that the second
  // row's square, about 1.8, adds there is lost in double and kept by the 64-bit significand of
  // the extended format. All three have zero errors, so they pass any limit from 0 up.
  const std::string catalogue = line("-67108864 0 0 0 0 0 0 0 0 0") +
                                line("1.3323456789 0 0 0 0.45 0 0.55 0 0.59 0") +
                                line("0 0 -67108864 0 -67108864 0 -67108864 0 -67108864 0") +
                                line("20.0 0.09299 19.0 0.01123 18.5 .01 18.3 .01 18.2 .01");
  const reference_output exact = check_against_model(catalogue, "0.0936656445");
  // The fourth row is the one left out. Its u-g error is sqrt(0.09299² + 0.01123²), about
  // 0.0936656447, against a limit of 0.0936656445: a difference smaller than the spacing of
  // singles there, about 7.5e-9, so the rounding of the intermediate steps decides whether it
  // passes.
  EXPECT_EQ(exact.selected, 3);
  for (const auto& o :
       {reference_options{.errors_in_double = true}, reference_options{.sums_in_double = true}}) {
    const reference_output wrong = reference_run(catalogue, "cat.txt", 0.0936656445f, o);
    EXPECT_NE(wrong.console + wrong.var_dat, exact.console + exact.var_dat);
  }
}

// Catalogues in the layouts archives really hold: values in every free
// format, tabs and commas, short, long and very long lines, CRLF, and no
// final line end.
std::string awkward_catalogue(unsigned seed, int lines) {
  // `pick` draws from 0 to n - 1, so n must be positive. The seed fixes the sequence of draws, and
  // a failing seed can be run again on its own.
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto number = [&](double v) {
    char text[32];
    // Four of the eight draws fall to the default, so about half the numbers are plain
    // three-decimal ones and the rest are spread over the rarer forms: exponents, an explicit plus
    // sign and five decimals.
    switch (pick(8)) {
      case 0:
        std::snprintf(text, sizeof text, "%.2e", v);
        break;
      // Fortran programs write double precision exponents with D, as in 1.8D+01. The replacement
      // relies on "%.1E" leaving exactly one 'E' in the text, which holds for the finite values
      // passed in here but not for an infinity or NaN.
      case 1: {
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
    // Half of the numbers below one lose their leading zero, so "0.031" becomes ".031". Testing
    // for "0." at position 0 keeps "20.031" and "+0.03" as they are.
    if (t.rfind("0.", 0) == 0 && pick(2)) t.erase(0, 1);  // .031
    return t;
  };
  // pick(8) is used as the index into this list, so its bound must follow when an entry is added
  // or removed.
  const char* separators[] = {" ", "  ", "\t", " \t ", ",", ", ", " ,", " , "};
  // The plain form has a known width: "14.12" is 5 characters and ".031" is 4, so a pair with its
  // blank takes 10, five pairs take 50, and the four blanks between them bring it to 54. That
  // always fits the 55 columns, which the free form does not promise.
  auto values_of_line = [&](bool plain) {
    std::string values;
    for (int b = 0; b < 5; ++b) {
      // About one magnitude in forty is 99.99, which the selection refuses, even when a short
      // format rounds it to 1.0E+02. The others lie from 14 to just under 23. The errors run from
      // 0.002 to just under 0.202, so colour errors fall on both sides of the limit of 0.15 used
      // by the test.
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
    // The free form is drawn again up to twenty times rather than cut, because a cut could leave
    // nine numbers or a shortened last one and make the line a bad one. Only when every draw is
    // too wide does the plain form, at most 54 characters, step in.
    for (int attempt = 0; values.size() > 55 && attempt < 20; ++attempt)
      values = values_of_line(false);
    if (values.size() > 55) values = values_of_line(true);
    std::size_t size = 643;
    // Roughly one line in ten ends at its last value or up to two columns after it, one in ten is
    // 700 to 4699 long, and about one in 500 is 300000 long, some three in a catalogue of 1500.
    // The remaining lines keep the usual size. Together they make the reader meet line ends at
    // irregular distances.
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
    // line() ends in '\n', so the last character is overwritten with '\r' and a new '\n' is added;
    // the CRLF line is one byte longer than it was, and its values stay in their columns.
    if (pick(10) == 0) {
      l.back() = '\r';
      l += '\n';
    }
    s += l;
  }
  // This removes a single character. After a last line with CRLF a lone '\r' stays at the end of
  // the file, which the reader has to accept as well. It needs at least one line in `s`.
  if (pick(2)) s.pop_back();  // no final line end
  return s;
}

// The count of 1500 is what proves that no odd layout was taken for a bad line: the reading would
// stop there, and the comparison with the model alone could pass if both stopped at the same
// place.
TEST_F(Run, AwkwardCataloguesMatchTheModel) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    const std::string catalogue = awkward_catalogue(seed, 1500);
    const reference_output expected = check_against_model(catalogue, "0.15");
    EXPECT_EQ(expected.read, 1500);
  }
}

// The same catalogue arrives by name, through a FIFO and through inherited descriptors. The run on
// the plain file sets the reference, so a reader that needs to seek, map the file or know its size
// in advance would be caught by a difference in the report or in var.dat.
TEST_F(Run, CatalogueFromPipesAndDescriptors) {
  const fs::path generated = root_ / "generated.cat";
  ASSERT_EQ(make_catalogue(2000, 9, generated), 0);
  fs::copy_file(generated, dir_ / "cat.txt");
  const run_result plain = run("cat.txt\n0.1\n");
  ASSERT_EQ(plain.status, 0);
  const std::string var_dat = read_file(dir_ / "var.dat");
  // The FIFO lies in the scratch directory rather than the working directory, which keeps it apart
  // from the files the program itself works on.
  const std::string fifo = (root_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  // `setup` is shell text that runs before the program in the same shell, which is why a
  // descriptor opened there with exec is inherited as /dev/fd/3. Opening a FIFO blocks until its
  // other end is opened too, so the writing cat must be in the background; in the foreground it
  // would wait forever.
  struct Case {
    const char* what;
    std::string input, setup;
  } cases[] = {
      {"a FIFO", fifo + "\n0.1\n", "cat cat.txt > '" + fifo + "' &"},
      {"a descriptor on the file", "/dev/fd/3\n0.1\n", "exec 3< cat.txt;"},
      {"a descriptor on a pipe", "/dev/fd/3\n0.1\n",
       "cat cat.txt > '" + fifo + "' & exec 3< '" + fifo + "';"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / "var.dat");
    const run_result r = run(c.input, c.setup);
    EXPECT_EQ(r.status, 0);
    // The summary line names the input as it was given, and that name differs from case to case.
    // Only its start is checked here, and the rest of the report is compared from after that line.
    EXPECT_NE(r.out.find("# hueprep: Read    2000 records from "), std::string::npos);
    EXPECT_EQ(after_summary(r.out), after_summary(plain.out));
    EXPECT_EQ(read_file(dir_ / "var.dat"), var_dat);
    EXPECT_EQ(r.err, "");
  }
}

// A reading that lasts over a second shows a progress line on standard error
// when that is a terminal (not a dumb one) or when --progress asks for it, and
// erases it; standard output is what it always is.
TEST_F(Run, ProgressLine) {
  const fs::path generated = root_ / "generated.cat";
  ASSERT_EQ(make_catalogue(4000, 9, generated), 0);
  fs::copy_file(generated, dir_ / "cat.txt");
  // This fast run on the regular file gives the report that every slow run below must reproduce
  // after its summary line.
  const run_result plain = run("cat.txt\n0.1\n");
  const std::string fifo = (root_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The catalogue in ten pieces, 0.2 s apart: the reading lasts about 2 s,
  // and the progress line is refreshed several times.
  const std::string slow_writer =
      "{ for k in 0 1 2 3 4 5 6 7 8 9; do tail -c +$((k * 260000 + 1)) cat.txt | head -c 260000; "
      "sleep 0.2; done; } > '" +
      fifo + "' &";
  // The answers come from a file because standard input cannot be the terminal here: only standard
  // error is to be looked at as a terminal.
  write_file(root_ / "answers", fifo + "\n0.1\n");

  // `terminal` says whether standard error stays on the pseudo-terminal or goes to a file, and
  // `shown` whether progress is expected. The defaults give a terminal of 80 columns that keeps
  // its width; a case that sets `resized_to` changes the width while the catalogue is still
  // arriving.
  struct Case {
    const char* what;
    bool terminal;
    std::string env, args;
    bool shown;
    int columns = 80;
    int resized_to = 0;  // the width it is given after 0.5 s, when it changes
  } cases[] = {
      {"a terminal", true, "TERM=xterm", "", true},
      {"a terminal of 40 columns", true, "TERM=xterm", "", true, 40},
      {"a terminal of 200 columns", true, "TERM=xterm", "", true, 200},
      {"a terminal resized from 200 to 40 columns", true, "TERM=xterm", "", true, 200, 40},
      {"a dumb terminal", true, "TERM=dumb", "", false},
      {"a terminal, --no-progress", true, "TERM=xterm", "--no-progress", false},
      {"a file", false, "TERM=xterm", "", false},
      {"a file, --progress", false, "TERM=dumb", "--progress", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string errors = (root_ / "errors").string();
    std::string terminal_setup = "stty cols " + std::to_string(c.columns) + " rows 24;";
    // A shell without job control gives a background command /dev/null as its standard input, so
    // stty has to be pointed at /dev/tty to reach the terminal. The 0.5 s lets the program start
    // at the old width, well within the reading of about 2 s.
    if (c.resized_to != 0)
      terminal_setup += " (sleep 0.5; stty cols " + std::to_string(c.resized_to) + " < /dev/tty) &";
    // Standard input and output are redirected in every case; standard error is redirected only
    // for the file cases. What reaches the terminal is therefore the progress line alone, not
    // mixed with the report.
    const std::string inner = command_in(
        dir_, terminal_setup + slow_writer, "env " + c.env + " '" HUEPREP_BIN "' " + c.args,
        "< '" + (root_ / "answers").string() + "' > '" + (root_ / "out").string() + "'" +
            (c.terminal ? "" : " 2> '" + errors + "'"));
    // The command holds both single and double quotes. Writing it to a script file avoids quoting
    // it a second time inside the argument of `script` below.
    write_file(root_ / "inner.sh", inner + "\n");
    // `script` runs the command on a pseudo-terminal, and its own standard output, caught in the
    // file "terminal", is what that terminal showed. The typescript goes to /dev/null. With -e it
    // returns the status of the command, so the assertion below also covers the run of the
    // program.
    const std::string command = "script -qec \"sh '" + (root_ / "inner.sh").string() +
                                "'\" /dev/null < /dev/null > '" + (root_ / "terminal").string() +
                                "'";
    ASSERT_EQ(shell(command), 0);
    const std::string shown = read_file(c.terminal ? root_ / "terminal" : fs::path(errors));
    // The prefix "hueprep: " starts each progress line but also each warning or error, so its
    // absence shows that nothing was written there.
    if (!c.shown) {
      EXPECT_EQ(shown.find("hueprep: "), std::string::npos) << shown;
    } else if (c.terminal) {
      // One line rewritten in place, never as wide as the terminal, and
      // erased at the end.
      EXPECT_EQ(shown.rfind("\r\033[Khueprep: ", 0), 0u) << shown;
      EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << shown;
      std::vector<std::string> lines;
      // Every repaint starts with the four bytes carriage return, ESC, '[' and 'K', which go to
      // the first column and erase to the end of the line. The text between two such marks is one
      // state of the progress line; after the last mark the search finds nothing and the rest of
      // the text is taken, which is empty.
      for (std::size_t at = 0; (at = shown.find("\r\033[K", at)) != std::string::npos;) {
        at += 4;
        lines.push_back(shown.substr(at, shown.find("\r\033[K", at) - at));
      }
      lines.pop_back();  // the erasing
      ASSERT_GE(lines.size(), 2u) << shown;
      // After the change of width only the last state is held to the new one, since the earlier
      // ones were drawn for the old terminal. The loop below holds all states to the first width,
      // which works because the one resized case shrinks, from 200 to 40; a case that grows would
      // need another check.
      const int last_width = c.resized_to != 0 ? c.resized_to : c.columns;
      EXPECT_LT(lines.back().size(), static_cast<std::size_t>(last_width)) << shown;
      for (const auto& l : lines) {
        EXPECT_LT(l.size(), static_cast<std::size_t>(c.columns)) << l;
        EXPECT_EQ(l.find('\n'), std::string::npos) << l;
        EXPECT_NE(l.find(" lines"), std::string::npos) << l;  // kept at 40 columns
      }
      // Only the wide terminal has room for the number of selected objects. At 40 columns the line
      // is shortened, and the check in the loop shows that the line count is the part that stays.
      if (c.columns >= 200 && c.resized_to == 0) {
        EXPECT_NE(lines.front().find(" selected, "), std::string::npos) << shown;
      }
    } else {
      // Plain lines into a log file: no escape sequences.
      EXPECT_EQ(shown.rfind("hueprep: ", 0), 0u) << shown;
      EXPECT_EQ(shown.back(), '\n') << shown;
      EXPECT_EQ(shown.find_first_of("\r\033"), std::string::npos) << shown;
    }
    EXPECT_EQ(after_summary(read_file(root_ / "out")), after_summary(plain.out));
  }
}

// Identical rows that pass a limit of 0.1, so the number read and the number selected both equal
// `lines`. Size 219 keeps the rows short, just past the last of the value columns 164 to 218,
// which matters when 300001 of them are built; reserving first avoids growing and copying a string
// of about 66 MB.
std::string repeated_catalogue(long lines) {
  const std::string row = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03", 219);
  std::string s;
  s.reserve(row.size() * static_cast<std::size_t>(lines));
  for (long k = 0; k < lines; ++k) s += row;
  return s;
}

// The new data must not replace the old file before it is complete. One directory is used for both
// halves: first a write that fails and leaves "previous" in place, then the same run without the
// limit, which replaces it.
TEST_F(Run, VarDatThatCannotBeWrittenIsAFailureAndKeepsThePreviousFile) {
  write_file(dir_ / "cat.txt", repeated_catalogue(100));
  const std::string summary = "# hueprep: Read     100 records from cat.txt, selected     100.\n";
  const std::string failure = " # hueprep: Error writing file var.dat.\n";

  // A file size limit: the write fails part way, as on a full disk.
  write_file(dir_ / "var.dat", "previous\n");
  // The limit of 4 blocks is 2 kB or 4 kB, depending on the shell's block, and the data file needs
  // 161 + 85 × 100 = 8661 bytes, so it is passed in either case. Ignoring XFSZ matters: the
  // ignored signal is inherited by the program, whose write then fails with an error instead of
  // the process being killed.
  run_result r = run("cat.txt\n0.1\n", "trap '' XFSZ; ulimit -f 4;");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, prompts + summary + failure);
  EXPECT_EQ(read_file(dir_ / "var.dat"), "previous\n");
  // The partly written temporary file must be gone after the failure too, not only after a
  // success.
  EXPECT_EQ(files(), (std::set<std::string>{"cat.txt", "var.dat"}));

  // Without the limit the previous file is replaced, with the usual mode.
  r = run("cat.txt\n0.1\n", "umask 027;");
  EXPECT_EQ(r.status, 0);
  // The two header lines take 161 bytes and each selected object a row of 85, so the size alone
  // shows that all 100 rows were written.
  EXPECT_EQ(read_file(dir_ / "var.dat").size(), 161u + 85u * 100u);
  // A new file asks for mode 0666, and the umask 027 takes away group write and everything for
  // others, which leaves 0640. A file made under a private temporary mode and then renamed would
  // fail here if its mode were not put right.
  EXPECT_EQ(fs::status(dir_ / "var.dat").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(files(), (std::set<std::string>{"cat.txt", "var.dat"}));
}

// A run stopped by a signal while it reads (here, waiting on a FIFO that no
// one writes) leaves neither its temporary file nor a var.dat.
TEST_F(Run, InterruptedRunLeavesNoTemporaryFile) {
  // With no writer the program waits on the FIFO, so the signal reaches it in the middle of its
  // work. The braces keep the background start in the same shell, where `$!` is still known for
  // kill and wait, and the status of wait is the one pclose returns.
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  write_file(dir_ / "var.dat", "previous\n");
  const std::string command = "cd '" + dir_.string() +
                              "' && { '" HUEPREP_BIN
                              "' fifo 0.1 & } ; sleep 0.5; ls; kill -TERM $!; wait $!";
  std::FILE* listing_pipe = popen(command.c_str(), "r");
  ASSERT_NE(listing_pipe, nullptr);
  char listing[256] = {};
  const std::size_t got = std::fread(listing, 1, sizeof listing - 1, listing_pipe);
  const int status = pclose(listing_pipe);
  // Without this check the test would pass even if the program had not yet made its temporary
  // file, or no longer made one, and the clean directory below would prove nothing. The buffer of
  // 256 bytes is ample for a listing of three short names.
  EXPECT_NE(std::string(listing, got).find("var.dat.tmp"), std::string::npos);  // it was there
  // The shell reports a process ended by a signal as 128 plus its number, here 143. The program
  // must therefore clean up and still die by the signal; an ordinary exit with status 1 would not
  // match.
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(files(), (std::set<std::string>{"fifo", "var.dat"}));
  EXPECT_EQ(read_file(dir_ / "var.dat"), "previous\n");
}

// A reader of standard output that has gone (hueprep ... | head -1, where
// head is done) ends the run by SIGPIPE: no temporary file is left either.
TEST_F(Run, BrokenPipeLeavesNoTemporaryFile) {
  // The program waits on the FIFO for at least 0.3 s before the catalogue comes, by which time
  // `true` is gone and the pipe has no reader. Its first write to standard output then raises
  // SIGPIPE.
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  write_file(root_ / "cat.txt", repeated_catalogue(10));
  write_file(dir_ / "var.dat", "previous\n");
  // The catalogue comes once `true` has surely ended.
  ASSERT_EQ(
      shell("cd '" + dir_.string() + "' && { sleep 0.3; cat ../cat.txt > fifo; } & cd '" +
            dir_.string() + "' && { '" HUEPREP_BIN "' fifo 0.1; echo $? > ../status; } | true"),
      0);
  // The status of a pipeline is that of its last command, `true`, so the program's own status has
  // to be saved inside the braces. 128 + 13 gives 141 for a death by SIGPIPE.
  EXPECT_EQ(read_file(root_ / "status"), std::to_string(128 + SIGPIPE) + "\n");
  EXPECT_EQ(files(), (std::set<std::string>{"fifo", "var.dat"}));
  EXPECT_EQ(read_file(dir_ / "var.dat"), "previous\n");
}

// Values at the edges of the single range: infinities and NaN among the
// magnitudes and errors, the largest single, overflow, subnormals, underflow.
std::string edge_catalogue() {
  // In single, 1.4E-45 is the smallest subnormal, 1E-46 becomes 0 and 1E39 infinity. With limit
  // 0.1 rows one and four are selected: the NaN error of the first exceeds nothing, the huge
  // magnitude of the second is over the cut at 99, and the infinite error of the third is too
  // large. A limit of 1E39 is itself infinite and lets the third in, as does NaN, which makes 3; a
  // limit of 1E-46 is 0 and leaves none.
  return line("-Inf NaN 19.0 .03 18.5 1.4E-45 18.3 1E-46 18.2 .03") +
         line("3.4028235E38 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03") +
         line("20.0 1E39 19.0 .03 18.5 .03 18.3 .03 18.2 .03") +
         line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03");
}

// Here the digits of report and data file are compared with the model, infinities and NaN
// included. The counts that must come out for the same catalogue are fixed separately in the rows
// of the hostile-input table.
TEST_F(Run, EdgeNumbersMatchTheModel) {
  for (const char* max_error : {"0.1", "1E39", "NaN", "1E-46"}) {
    SCOPED_TRACE(max_error);
    check_against_model(edge_catalogue(), max_error);
  }
}

// The command line: each row gives the arguments and standard input, and
// checks all of standard output, the start of standard error, the exit
// status and the files left in the working directory.
TEST_F(Run, CommandLine) {
  const std::string one = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03");
  const std::string two = one + line("21.3 .05 20.1 .02 19.2 .02 18.9 .02 18.7 .04");
  const std::string header = std::string(80, '#') + "\n";
  // The model is given the catalogue's name as well as its text, because the name stands in the
  // summary line. That is why the same single row needs one result for "cat.txt" and another for
  // "-".
  const reference_output model_one = reference_run(one, "cat.txt", 0.05f);
  const reference_output model_two = reference_run(two, "two.txt", 0.1f);
  const reference_output model_dash = reference_run(one, "-", 0.05f);
  const reference_output model_three = reference_run(two + header + one, "three.txt", 0.1f);
  const std::string usage =
      "Usage: hueprep [OPTION]... [CATALOGUE [MAX_ERROR]]\nTry 'hueprep --help'";
  // "-" and "-o" are real files here. They tell apart "-" for standard input from "./-" for the
  // file, and "-o" the option from "-- -o" the name.
  const std::set<std::string> fixtures = {"-", "-o", "cat.txt", "two.txt", "three.txt", "sub"};
  // A set of the fixtures plus what the run adds. Nothing is added for output in sub/, because the
  // listing covers only the working directory itself; that file is checked separately after the
  // run.
  auto with = [&](std::initializer_list<std::string> more) {
    std::set<std::string> s = fixtures;
    s.insert(more);
    return s;
  };

  // `out` is the whole of standard output except for the two help rows, and `err` only the start
  // of standard error, so that the wording after it may vary. Bad usage gives status 2 and leaves
  // just the fixtures, while a run that starts and fails gives 1. The row with 2199023255553,
  // which is 2^41 + 1, checks that a value far too large is refused as usage rather than
  // attempted.
  struct Case {
    std::string args, input, out, err;  // err: the start of standard error
    int status;
    std::set<std::string> files;
  } cases[] = {
      {"cat.txt 0.05", "", model_one.console, "", 0, with({"var.dat"})},
      {"cat.txt", "\n0.05\n", prompt_error + model_one.console, "", 0, with({"var.dat"})},
      {"cat.txt 0.05", "stdin is not read\n", model_one.console, "", 0, with({"var.dat"})},
      {"cat.txt ' 0.05 words'", "", model_one.console, "", 0, with({"var.dat"})},
      {"- 0.05", one, model_dash.console, "", 0, with({"var.dat"})},
      {"./- 0.05", "", reference_run(one, "./-", 0.05f).console, "", 0, with({"var.dat"})},
      {"", "-\n0.05\n", prompts + model_dash.console, "", 0, with({"var.dat"})},
      {"-- -o 0.05", "", reference_run(one, "-o", 0.05f).console, "", 0, with({"var.dat"})},
      {"-o out.dat cat.txt 0.05", "", model_one.console, "", 0, with({"out.dat"})},
      {"cat.txt --output=sub/out.dat 0.05", "", model_one.console, "", 0, with({})},
      {"-osub/out.dat --no-progress cat.txt 0.05", "", model_one.console, "", 0, with({})},
      {"--max-rows 2 two.txt 0.1", "", model_two.console, "", 0, with({"var.dat"})},
      {"--max-rows=3 two.txt 0.1", "", model_two.console, "", 0, with({"var.dat"})},
      {"--max-rows 1 two.txt 0.1", "",
       " # hueprep: Too many selected objects: the tables hold 1 rows.\n",
       "hueprep: 2 objects pass a maximum error of 0.1; give a smaller maximum error, or "
       "--max-rows 2 or more\n",
       1, fixtures},
      // Objects past the tables' end, then a line that stops the reading.
      {"--max-rows 1 three.txt 0.1", "",
       " # hueprep: Too many selected objects: the tables hold 1 rows.\n",
       "hueprep: 2 objects pass a maximum error of 0.1; give a smaller maximum error, or "
       "--max-rows 2 or more\n",
       1, fixtures},
      {"--max-rows 1000000000 two.txt 0.1", "", model_two.console, "", 0, with({"var.dat"})},
      {"three.txt 0.1", "", model_three.console,
       "hueprep: warning: reading stopped at line 3 of three.txt: columns 164-218 do not hold ten "
       "numbers; the rest "
       "of the file was not read\n",
       0, with({"var.dat"})},
      {"cat.txt -- -1", "", reference_run(one, "cat.txt", -1.0f).console,
       "hueprep: warning: no object was selected (maximum error -1)\n", 0, with({"var.dat"})},
      {"", "cat.txt\r\n0.05\r\n", prompts + model_one.console, "", 0, with({"var.dat"})},
      {"--help", "", "", "", 0, fixtures},
      {"-h cat.txt 0.05", "", "", "", 0, fixtures},
      {"--version", "", "hueprep " HUEPREP_VERSION "\n", "", 0, fixtures},
      {"-V", "", "hueprep " HUEPREP_VERSION "\n", "", 0, fixtures},
      {"--frobnicate cat.txt 0.05", "", "", "hueprep: unrecognized option '--frobnicate'\n" + usage,
       2, fixtures},
      {"-x cat.txt 0.05", "", "", "hueprep: invalid option -- 'x'\n" + usage, 2, fixtures},
      {"cat.txt 0.05 -o", "", "", "hueprep: option requires an argument -- 'o'\n" + usage, 2,
       fixtures},
      {"cat.txt 0.05 --max-rows", "", "",
       "hueprep: option '--max-rows' requires an argument\n" + usage, 2, fixtures},
      {"--max-rows=0 cat.txt 0.05", "", "", "hueprep: --max-rows needs a whole number", 2,
       fixtures},
      {"--max-rows 1e6 cat.txt 0.05", "", "", "hueprep: --max-rows needs a whole number", 2,
       fixtures},
      {"--max-rows 2199023255553 cat.txt 0.05", "", "", "hueprep: --max-rows needs a whole number",
       2, fixtures},
      {"cat.txt 0.05 extra", "", "", "hueprep: extra operand 'extra'\n" + usage, 2, fixtures},
      {"--format=votable cat.txt 0.05", "", "",
       "hueprep: --format takes auto, fixed, csv, tsv, ecsv or fits, not 'votable'\n" + usage, 2,
       fixtures},
      {"--columns=a,b,c cat.txt 0.05", "", "",
       "hueprep: --columns takes ten column names (u, its error, g, its error, ... z, its error), "
       "not 3\n" +
           usage,
       2, fixtures},
      {"--columns=a,b,c,d,e,f,g,h,i,j[x] cat.txt 0.05", "", "",
       "hueprep: --columns: 'j[x]' is no NAME[k] with k a whole number from 0\n" + usage, 2,
       fixtures},
      {"--columns=a,,c,d,e,f,g,h,i,j cat.txt 0.05", "", "",
       "hueprep: --columns: an empty column name\n" + usage, 2, fixtures},
      {"--hdu=0 cat.txt 0.05", "", "",
       "hueprep: --hdu needs the number of a FITS extension, from 1, not '0'\n" + usage, 2,
       fixtures},
      {"--ids var.dat cat.txt 0.05", "", "",
       "hueprep: two outputs in one file: 'var.dat'\n" + usage, 2, fixtures},
      {"--plot plot.gif cat.txt 0.05", "", "",
       "hueprep: --plot takes a file name ending in .png, .svg or .pdf, not 'plot.gif'\n" + usage,
       2, fixtures},
      {"--on-bad-line=ignore cat.txt 0.05", "", "",
       "hueprep: --on-bad-line takes stop, skip or fail, not 'ignore'\n" + usage, 2, fixtures},
      {"cat.txt abc", "", "", "hueprep: MAX_ERROR is not a number: 'abc'\n" + usage, 2, fixtures},
      {"cat.txt ''", "", "", "hueprep: MAX_ERROR is not a number: ''\n" + usage, 2, fixtures},
      {"-", "0.05\n", "", "hueprep: reading the catalogue from standard input needs MAX_ERROR", 2,
       fixtures},
      {"nope.txt 0.05", "", " # hueprep: Error reading file nope.txt.\n",
       "hueprep: nope.txt: No such file or directory\n", 1, fixtures},
      // The data file's place is tried first: a missing catalogue is not
      // even opened.
      {"-o nowhere/out.dat nope.txt 0.05", "", " # hueprep: Error writing file nowhere/out.dat.\n",
       "hueprep: nowhere/out.dat: No such file or directory\n", 1, fixtures},
      {"", "nope.txt\n0.05\n", prompts + " # hueprep: Error reading file nope.txt.\n",
       "hueprep: nope.txt: No such file or directory\n", 1, fixtures},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args + " < " + c.input);
    std::error_code ec;
    // The whole directory is built anew for each row, since the exact set of files is compared
    // afterwards and a data file from the row before would break it.
    fs::remove_all(dir_, ec);
    fs::create_directories(dir_ / "sub");
    for (const char* name : {"-", "-o", "cat.txt"}) write_file(dir_ / name, one);
    write_file(dir_ / "two.txt", two);
    write_file(dir_ / "three.txt", two + header + one);
    const run_result r = run(c.input, "", "", c.args);
    EXPECT_EQ(r.status, c.status);
    // The search for "-h" must match at position 0, so "--hdu=0" is not taken for a help row;
    // "--help" does not match there either and is tested by itself. The help text is checked by
    // its first line and two landmarks, which lets the descriptions change freely.
    if (c.args.find("-h") == 0 || c.args == "--help") {
      EXPECT_EQ(r.out.rfind("Usage: hueprep [OPTION]... [CATALOGUE [MAX_ERROR]]\n", 0), 0u)
          << r.out;
      EXPECT_NE(r.out.find("Exit status:"), std::string::npos);
      EXPECT_NE(r.out.find("--max-rows"), std::string::npos);
    } else {
      EXPECT_EQ(r.out, c.out);
    }
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    // An empty expected start matches any text, so rows that promise silence need this stricter
    // check.
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(files(), c.files);
    // The data file written to another directory must be the same as the model's, and the entry
    // found in sub/ must be the final name rather than a temporary one.
    if (c.args.find("sub/out.dat") != std::string::npos) {
      EXPECT_EQ(read_file(dir_ / "sub/out.dat"), model_one.var_dat);
      EXPECT_EQ(fs::directory_iterator(dir_ / "sub")->path().filename(), "out.dat");
    }
    if (c.args.find("--max-rows 1000000000") != std::string::npos) {
#if !defined(HUEPREP_SANITIZE)
      // 32 GB of rows reserved; memory follows the two rows used.
      EXPECT_LT(r.max_rss_kb, 32 * 1024);
#endif
    }
  }
}

// Compressed catalogues, told by their first bytes: the same report and data
// file as the text, by name and through a pipe; several members or streams
// one after another; and every way a stream can be broken is a read failure
// that leaves the previous data file as it was.
// The xz stream `xz` (one block, LZMA2) with the dictionary size its block
// header declares changed to `size` (a size LZMA2 can declare), and the
// header's CRC-32 made right again.
std::string xz_with_dictionary(std::string xz, std::uint32_t size) {
  // An xz stream starts with a header of 12 bytes, and the block header follows. Its first byte
  // gives its own size as (byte + 1) × 4, checksum included. The second byte holds the flags that
  // say which of the two optional sizes come before the filter.
  const std::size_t header = 12, header_size = (static_cast<unsigned char>(xz[header]) + 1u) * 4u;
  const unsigned flags = static_cast<unsigned char>(xz[header + 1]);
  std::size_t at = header + 2;
  // The sizes are stored seven bits to a byte with the top bit set on all but the last, so
  // skipping one means stepping until a byte without that bit has been passed.
  auto skip_number = [&] {
    while (static_cast<unsigned char>(xz[at++]) & 0x80) {
    }
  };
  if (flags & 0x40) skip_number();  // compressed size
  if (flags & 0x80) skip_number();  // uncompressed size
  at += 2;                          // the filter's ID (LZMA2, 0x21) and its properties' size
  // LZMA2 stores the dictionary size as a code: 2 or 3, by its lowest bit, shifted left by code /
  // 2 + 11. 1 GiB is 2 << 29, code 36, and the next size, 1.5 GiB, is 3 << 29, code 37. The search
  // ends only for a size of this form; any other value would run past the valid shifts.
  unsigned code = 0;
  while (((2u | (code & 1u)) << (code / 2 + 11)) != size) ++code;
  xz[at] = static_cast<char>(code);
  std::uint32_t crc = 0xffffffff;
  // The checksum covers the block header without its own last four bytes. It has to be computed
  // again because a decoder rejects a header whose CRC does not match, and the test would then see
  // damaged data instead of the dictionary limit. The mask 0 - (crc & 1) is all ones or zero,
  // which applies the polynomial only when the bit shifted out was set.
  for (std::size_t k = header; k < header + header_size - 4; ++k) {
    crc ^= static_cast<unsigned char>(xz[k]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  crc = ~crc;
  // The checksum is stored with its lowest byte first, whatever the byte order of the machine.
  for (int k = 0; k < 4; ++k)
    xz[header + header_size - 4 + static_cast<std::size_t>(k)] = static_cast<char>(crc >> (8 * k));
  return xz;
}

// The run on the plain text sets the reference report and data file. Each format is then taken
// through good streams, an empty one and broken ones; the cases special to gzip, xz and zstd and
// the look-alikes of the magic numbers follow the loop.
TEST_F(Run, CompressedCatalogues) {
  const fs::path text = dir_ / "cat.txt";
  ASSERT_EQ(make_catalogue(3000, 11, text), 0);
  const run_result plain = run("", "", "", "cat.txt 0.1");
  ASSERT_EQ(plain.status, 0);
  const std::string var_dat = read_file(dir_ / "var.dat");
  const std::string catalogue = read_file(text);
  const std::string previous = "previous results\n";

  // Each format's command, and the reasons a changed byte may give: a
  // decoding error, or data that decodes but fails its check.
  struct Format {
    std::string name, compress;
    std::set<std::string> corrupt;
  } formats[] = {
      {"gzip", "gzip -c", {"invalid gzip data", "gzip data fails its check (CRC or length)"}},
      {"bzip2", "bzip2 -c", {"invalid bzip2 data"}},
      {"xz", "xz -c", {"invalid xz data"}},
      {"zstd",
       "zstd -q -c",
       {"zstd data fails its checksum", "invalid zstd data (Data corruption detected)"}},
      {"lz4",
       "lz4 -q -c",
       {"lz4 data fails its checksum", "invalid lz4 data (ERROR_decompressionFailed)"}},
  };
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    // The assertion inside returns only from the lambda, not from the test. When a tool is missing
    // the later checks of that format fail as well, so the first failure is the one to read.
    auto compress = [&](const std::string& from, const std::string& to) {
      ASSERT_EQ(shell("cd '" + dir_.string() + "' && " + f.compress + " < " + from + " > " + to),
                0);
    };
    compress("cat.txt", "c");
    compress("/dev/null", "empty");
    // Two members (streams, frames) one after another: the halves of the text.
    const std::size_t half = catalogue.find('\n', catalogue.size() / 2) + 1;
    write_file(dir_ / "half1", catalogue.substr(0, half));
    write_file(dir_ / "half2", catalogue.substr(half));
    compress("half1", "m1");
    compress("half2", "m2");
    write_file(dir_ / "multi", read_file(dir_ / "m1") + read_file(dir_ / "m2"));
    const std::string whole = read_file(dir_ / "c");

    struct Good {
      const char* what;
      std::string args, input;
    } good[] = {
        {"by name", "c 0.1", ""},
        {"from a pipe", "- 0.1", whole},
        {"two members", "multi 0.1", ""},
    };
    for (const auto& g : good) {
      SCOPED_TRACE(g.what);
      fs::remove(dir_ / "var.dat");
      const run_result r = run(g.input, "", "", g.args);
      EXPECT_EQ(r.status, 0);
      EXPECT_NE(r.out.find("# hueprep: Read    3000 records from "), std::string::npos) << r.out;
      EXPECT_EQ(after_summary(r.out), after_summary(plain.out));
      EXPECT_EQ(read_file(dir_ / "var.dat"), var_dat);
      EXPECT_EQ(r.err, "");
#if !defined(HUEPREP_SANITIZE)
      EXPECT_LT(r.max_rss_kb, 32 * 1024);
#endif
    }
    // Compressing nothing still gives a stream with a header and an end. It must be read as an
    // empty catalogue and not as data cut short.
    const run_result empty = run("", "", "", "empty 0.1");
    EXPECT_EQ(empty.status, 0);
    const std::string no_records =
        "# hueprep: Read       0 records from empty, selected       0.\n";
    EXPECT_EQ(empty.out.substr(0, no_records.size()), no_records);

    // Broken streams: cut short at several points, a byte changed, text after the end.
    // Broken streams, each with its reason: cut short at several points, a
    // byte changed at several places, text (long or short) after the end.
    const std::string cut_short = "unexpected end of " + f.name + " data";
    const std::string after_end = "text after the end of the " + f.name + " data";
    struct Broken {
      std::string what, bytes;
      std::set<std::string> reasons;
    };
    // Each broken stream carries the reasons that are allowed for it. Cuts and added text have
    // one; a changed byte may have two in some formats, depending on whether it upsets the
    // decoding or only the contents, which the check at the end then finds.
    std::vector<Broken> broken;
    // Twelve bytes are enough to recognise the format but hold little or none of the data, and the
    // last cut misses a single byte, so everything may decode while the end of the stream is still
    // incomplete.
    for (const std::size_t cut : {std::size_t{12}, whole.size() / 3, whole.size() - 1})
      broken.push_back({"cut at " + std::to_string(cut), whole.substr(0, cut), {cut_short}});
    for (const std::size_t at : {whole.size() / 3, whole.size() / 2}) {
      std::string flipped = whole;
      // The exclusive or with 0x55 flips four bits, so the byte is sure to change whatever it was
      // before.
      flipped[at] = static_cast<char>(flipped[at] ^ 0x55);
      broken.push_back({"byte " + std::to_string(at) + " changed", flipped, f.corrupt});
    }
    // One long and one very short addition: a single byte is too short to be a magic number, but
    // it must not be passed over as padding either.
    broken.push_back({"text after the end", whole + "trailing text\n", {after_end}});
    broken.push_back({"a byte after the end", whole + "x", {after_end}});
    for (const auto& b : broken) {
      SCOPED_TRACE(b.what);
      write_file(dir_ / "bad", b.bytes);
      // The previous file is written anew for each stream, so its survival at the end belongs to
      // this run. By the time the damage is found, thousands of bytes of good lines may already
      // have been processed.
      write_file(dir_ / "var.dat", previous);
      const run_result r = run("", "", "", "bad 0.1");
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, " # hueprep: Error reading file bad.\n");
      const std::string prefix = "hueprep: bad: ";
      ASSERT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
      // The text between the prefix and the final line end must equal one of the allowed reasons
      // in full. The assertion before it makes sure the prefix is there, since the lengths
      // computed here depend on it.
      EXPECT_EQ(b.reasons.count(r.err.substr(prefix.size(), r.err.size() - prefix.size() - 1)), 1u)
          << r.err;
      EXPECT_EQ(read_file(dir_ / "var.dat"), previous);
    }
  }

  // Zero bytes after the last gzip member, as tapes and archives pad it, are
  // read with a warning.
  ASSERT_EQ(shell("cd '" + dir_.string() + "' && { gzip -c < cat.txt; head -c 4096 /dev/zero; } " +
                  "> padded"),
            0);
  // Unlike the trailing text above, which is refused, zero bytes after the gzip data leave the run
  // successful and the report unchanged. The warning is the only trace.
  const run_result padded = run("", "", "", "padded 0.1");
  EXPECT_EQ(padded.status, 0);
  EXPECT_EQ(after_summary(padded.out), after_summary(plain.out));
  EXPECT_EQ(padded.err,
            "hueprep: warning: padded: zero bytes after the end of the gzip data, ignored\n");

  // An xz stream may ask for a dictionary of up to 1 GiB; one that asks
  // more is refused with the reason.
  ASSERT_EQ(shell("cd '" + dir_.string() + "' && xz -c < cat.txt > d"), 0);
  // These two are neighbours among the sizes LZMA2 can declare, 1 GiB and 1.5 GiB, so the pair
  // pins the limit exactly from both sides.
  for (const auto& [dictionary, refused] :
       {std::pair{1u << 30, false}, std::pair{3u << 29, true}}) {
    SCOPED_TRACE(dictionary);
    // Only the declared size changes and the compressed data stays as it was. Data decodes to the
    // same bytes under a larger dictionary, so the accepted case must still give the plain report.
    write_file(dir_ / "d2", xz_with_dictionary(read_file(dir_ / "d"), dictionary));
    const run_result r = run("", "", "", "d2 0.1");
    if (refused) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "hueprep: d2: the xz data needs a dictionary of more than 1 GiB\n");
    } else {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(after_summary(r.out), after_summary(plain.out));
    }
  }

  // A zstd stream may declare a window of up to 1 GiB; one that declares
  // more is refused with the reason.
  ASSERT_EQ(shell("cd '" + dir_.string() + "' && zstd -q --long=30 -c < cat.txt > w30 && " +
                  "zstd -q --long=31 -c < cat.txt > w31"),
            0);
  // --long takes the power of two of the window, so 30 declares 1 GiB, the last size accepted, and
  // 31 declares 2 GiB.
  EXPECT_EQ(after_summary(run("", "", "", "w30 0.1").out), after_summary(plain.out));
  const run_result refused = run("", "", "", "w31 0.1");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, " # hueprep: Error reading file w31.\n");
  EXPECT_EQ(refused.err, "hueprep: w31: the zstd data needs a window of more than 1 GiB\n");

  // Text whose first bytes look like a magic number, but are not one, is text.
  for (const std::string head : {"BZh91AY&SZ", "7zXZ", "(\xb5/"}) {
    SCOPED_TRACE(head);
    // Each head misses a real magic number by one byte: bzip2's goes on "1AY&SY", xz's has a byte
    // 0xFD before the '7', and zstd's has one after the '/'. Overwriting the first characters
    // keeps the line's length and leaves the value columns from 164 on untouched, so the results
    // must equal those of the plain text.
    std::string look_alike = catalogue;
    look_alike.replace(0, head.size(), head);
    write_file(dir_ / "look", look_alike);
    const run_result r = run("", "", "", "look 0.1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(after_summary(r.out), after_summary(plain.out));
  }
}

// Mounts a small file system for a hostile row; false where mounting is not
// allowed.
bool mount_tmpfs(const fs::path& at, const std::string& size) {
  // The message of mount is dropped because a refusal is an expected outcome: it gives a non-zero
  // status and the row is then skipped.
  return shell("mount -t tmpfs -o size=" + size + " tmpfs '" + at.string() + "' 2>/dev/null") == 0;
}

std::string summary_line(long read, const std::string& name, long selected) {
  // The expected line is built with the same widths as the program's. The buffer takes the longest
  // name used here, 255 characters, with room to spare; a much longer one would be cut silently.
  char text[512];
  std::snprintf(text, sizeof text, "# hueprep: Read %7ld records from %s, selected %7ld.\n", read,
                name.c_str(), selected);
  return text;
}

// A FITS header of `cards`, padded to its block.
std::string fits_header(std::initializer_list<std::string> cards) {
  std::string h;
  // The cards are taken by value because each is brought to exactly 80 characters, padded or cut.
  // The total is then rounded up to a multiple of 2880: four cards are 320 bytes and become one
  // block of 2880.
  for (std::string card : cards) {
    card.resize(80, ' ');
    h += card;
  }
  h.resize((h.size() + 2879) / 2880 * 2880, ' ');
  return h;
}

// One row of the hostile-input table. `{root}` in the input, the setup and
// the expected output stands for the test's scratch directory, which holds
// the working directory `work`.
struct hostile_row {
  // The name of the test is made from this text as well, so it must stay distinct from the others
  // after everything but letters and digits has become '_'.
  std::string what;
  // Makes the row's files in the working directory (its first argument) or
  // the scratch directory; false when the row cannot run here.
  std::function<bool(const fs::path& dir, const fs::path& root)> prepare;
  // Both answers of the dialogue, the name and the maximum error. Rows that need an option put it
  // in `args` instead.
  std::string input;
  // Standard output after the prompts: all of it on a failure, its start
  // (the summary line) on success.
  std::string out;
  // The status also decides how `out` is compared: 0 means only its start, anything else the
  // whole.
  int status;
  // The complete listing of the working directory after the run, including what `prepare` put
  // there, so a temporary file left behind fails the row.
  std::set<std::string> files;
  std::string err;  // standard error: all of it, or its start when it is longer
  // The rows are filled in by position, so a row that needs only `args` or `left_wrong` still has
  // to spell out the fields before it, and a new field in between would shift them all.
  std::string setup = "";
  bool keeps_previous = false;  // a previous var.dat was there, and survived
  std::string output = "";      // standard output's file, when not the usual
  std::string args = "";        // options before the dialogue's answers
  // What the row left that it should not have, in words; empty when all is
  // as it should be (special files, the catalogue, a link's target).
  std::function<std::string(const fs::path& dir, const fs::path& root)> left_wrong = nullptr;
};

const std::string previous_results = "previous results\n";

std::function<bool(const fs::path&, const fs::path&)> file(std::string name,
                                                           std::function<std::string()> content) {
  // The content is a function and not a string so that it is made only when the row runs. The
  // table is built as a whole before the first test, and it would otherwise hold the 100 MB line
  // and the catalogues of 300000 rows all at once.
  return [name, content](const fs::path& d, const fs::path&) {
    write_file(d / name, content());
    return true;
  };
}

// The rows keep lambdas that run long after this function has returned, so they capture by value
// what they need from it. A capture by reference to one of the locals below would dangle.
std::vector<hostile_row> hostile_rows() {
  // The line is 644 bytes with its line end. In the row with a NUL after three such lines, the NUL
  // is therefore byte 3 × 644 + 1 = 1933, counted from 1, as the expected message says.
  const std::string ok_line = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03");
  const std::string none = "";  // standard error stays empty
  const std::string nothing_selected = "hueprep: warning: no object was selected (maximum error ";
  const std::string long_name(300, 'n');
  // The program keeps the first 255 characters of the name, so the file under the cut name is the
  // one it must find. 255 bytes is also the longest file name that common file systems take.
  const std::string name_255 = long_name.substr(0, 255);
  std::string ten_thousand_digits = "0.05";
  // 4 characters, 9995 zeros and the final 1 make exactly 10,000. The value lies above 0.05 by far
  // less than a single can show, so it acts as 0.05 and selects the same two rows as 0.1 does: the
  // errors of the ordinary row are about 0.042.
  ten_thousand_digits.append(9995, '0');
  ten_thousand_digits += '1';
  auto edges = [] { return edge_catalogue(); };
  // A row whose catalogue is refused before anything is read: the previous
  // var.dat stays.
  auto refused = [](std::string what, std::function<bool(const fs::path&, const fs::path&)> prepare,
                    const std::string& reason) {
    // The fields are in the order of hostile_row. The expected files are just the catalogue and
    // the old var.dat, and the final `true` asks for the old contents to be compared, so every
    // refused format also proves that nothing was overwritten.
    return hostile_row{std::move(what),
                       [prepare](const fs::path& d, const fs::path& root) {
                         write_file(d / "var.dat", previous_results);
                         return prepare(d, root);
                       },
                       "c\n0.1\n",
                       " # hueprep: Error reading file c.\n",
                       1,
                       {"c", "var.dat"},
                       "hueprep: c: " + reason + "\n",
                       "",
                       true};
  };
  // Makes the catalogue c by a shell command, from a one-line cat.txt.
  auto made_by = [ok_line](const std::string& command) {
    // The source cat.txt is deleted again so that only c remains for the check of the files. When
    // the tool is missing or fails, the status makes `prepare` return false and the row is skipped
    // rather than failed.
    return [ok_line, command](const fs::path& d, const fs::path&) {
      write_file(d / "cat.txt", ok_line);
      const bool made = shell("cd '" + d.string() + "' && " + command) == 0;
      fs::remove(d / "cat.txt");
      return made;
    };
  };
  auto one = [ok_line] { return ok_line; };
  auto with_previous = [](std::function<bool(const fs::path&, const fs::path&)> prepare) {
    // For rows that fail only after reading has begun, and so cannot use `refused`, but must leave
    // the old data file alone all the same.
    return [prepare](const fs::path& d, const fs::path& root) {
      write_file(d / "var.dat", previous_results);
      return prepare(d, root);
    };
  };
  return {
      refused("random binary",
              file("c",
                   [] {
                     // The generator's sequence for a given seed is fixed by the C++ standard, and
                     // the expected message names the first control character and its place in it.
                     // Another seed or another way of taking bytes from the draws needs a new
                     // message.
                     std::mt19937 rng(21);
                     std::string bytes(65536, '\0');
                     for (char& c : bytes) c = static_cast<char>(rng());
                     return bytes;
                   }),
              "binary data (control character 0x04 at byte 4): not a catalogue"),
      refused("a file of NUL bytes", file("c", [] { return std::string(1 << 20, '\0'); }),
              "binary data (a NUL byte at byte 1): not a catalogue"),
      refused("catalogue lines, then a NUL",
              file("c", [ok_line] { return ok_line + ok_line + ok_line + '\0' + ok_line; }),
              "binary data (a NUL byte at byte 1933): not a catalogue"),
      // Formats that hold no catalogue hueprep can read, by their magic
      // numbers; made by their own tools where Debian has them.
      refused("a zip archive", file("c", [ok_line] { return "PK\x03\x04\x14\0\0\0" + ok_line; }),
              "zip archive: not a catalogue; unpack it first"),
      refused("a 7z archive", file("c", [ok_line] { return "7z\xbc\xaf\x27\x1c\0\x04" + ok_line; }),
              "7z archive: not a catalogue; unpack it first"),
      refused("a gzip-compressed tar archive", made_by("tar czf c cat.txt"),
              "tar archive: not a catalogue; unpack it first"),
      refused("lzma-alone data", made_by("xz --format=lzma -c cat.txt > c"),
              "lzma data (.lzma): not read here; decompress it first (xz -d)"),
      refused("lz4 legacy data", made_by("lz4 -q -l -c cat.txt > c"),
              "lz4 legacy data (lz4 -l): not read here; decompress it first"),
      refused("compress (.Z) data",
              file("c", [] { return std::string("\x1f\x9d\x90\x53\x44", 5); }),
              "compress (.Z) data: not read here; decompress it first (gzip -d)"),
      refused("a Parquet file", file("c", [] { return std::string("PAR1\x15\x04\x15", 7); }),
              "Parquet file: not a catalogue; export the table as text first"),
      refused("an HDF5 file",
              file("c", [] { return std::string("\x89HDF\r\n\x1a\n\0\0\0\0", 12); }),
              "HDF5 file: not a catalogue; export the table as text first"),
      refused(
          "a FITS file cut short in its header",
          file("c", [] { return fits_header({"SIMPLE  =                    T"}).substr(0, 2000); }),
          "the FITS file ends inside a header"),
      refused("a FITS file without a binary table",
              file("c",
                   [] {
                     // A complete header with its END card but no extension after it, so the file
                     // is sound as FITS and is refused only for want of a table.
                     return fits_header({"SIMPLE  =                    T",
                                         "BITPIX  =                    8",
                                         "NAXIS   =                    0", "END"});
                   }),
              "no binary table in the FITS file"),
      {"an empty pipe",
       [](const fs::path&, const fs::path& root) {
         // The setup `: > fifo` opens the FIFO for writing and closes it without a byte, so the
         // reader meets the end of the input at once. It has to be in the background, as the open
         // waits for the program to open the other end.
         return mkfifo((root / "fifo").c_str(), 0600) == 0;
       },
       "{root}/fifo\n0.1\n",
       summary_line(0, "{root}/fifo", 0),
       0,
       {"var.dat"},
       "hueprep: warning: {root}/fifo: the catalogue is empty; no object was selected\n",
       ": > '{root}/fifo' &"},
      {"a 100 MB line without a line end",
       file("c",
            [ok_line] {
              // Without its line end the first 643 characters run straight on into 104857600 more.
              // The values are in place, so the line counts as one record, and the memory limit of
              // 32 MB means the line cannot be held whole.
              std::string long_line = ok_line.substr(0, 643);
              long_line.append(100u << 20, 'x');
              return long_line;
            }),
       "c\n0.1\n",
       summary_line(1, "c", 1),
       0,
       {"c", "var.dat"},
       none},
      {"lines of blanks only",
       file("c", [] { return std::string(643, ' ') + "\n" + std::string(643, ' ') + "\n"; }),
       "c\n0.1\n",
       summary_line(0, "c", 0),
       0,
       {"c", "var.dat"},
       nothing_selected + "0.1)\n"},
      {"a name with leading blanks",
       file("  c", one),
       "  c\n0.1\n",
       summary_line(1, "  c", 1),
       0,
       {"  c", "var.dat"},
       none},
      {"a name with a NUL",
       file("c", one),
       std::string("c\0d\n0.1\n", 8),
       std::string(" # hueprep: Error reading file c\0d.\n", 36),
       1,
       {"c"},
       std::string("hueprep: c\0d: Invalid argument\n", 31)},
      {"a name of 300 characters, cut to 255",
       file(name_255, one),
       long_name + "\n0.1\n",
       summary_line(1, name_255, 1),
       0,
       {name_255, "var.dat"},
       none},
      {"an empty name",
       file("c", one),
       "\n0.1\n",
       " # hueprep: Error reading file .\n",
       1,
       {"c"},
       "hueprep: : No such file or directory\n"},
      {"a directory",
       [](const fs::path& d, const fs::path&) { return fs::create_directory(d / "c"); },
       "c\n0.1\n",
       " # hueprep: Error reading file c.\n",
       1,
       {"c"},
       "hueprep: c: Is a directory\n"},
      {"a FIFO",
       [ok_line](const fs::path& d, const fs::path& root) {
         // c is the source that the background cat copies into the FIFO, not the catalogue the
         // program is told to read, which is why it appears among the files but not in the
         // summary.
         write_file(d / "c", ok_line + ok_line);
         return mkfifo((root / "fifo").c_str(), 0600) == 0;
       },
       "{root}/fifo\n0.1\n",
       summary_line(2, "{root}/fifo", 2),
       0,
       {"c", "var.dat"},
       none,
       "cat c > '{root}/fifo' &"},
      {"a file that opens but cannot be read",
       file("c", [] { return std::string(); }),
       "/proc/self/mem\n0.1\n",
       " # hueprep: Error reading file /proc/self/mem.\n",
       1,
       {"c"},
       "hueprep: /proc/self/mem: Input/output error\n"},
      // The data file's place is decided before the catalogue is read.
      {"var.dat is a directory",
       [ok_line](const fs::path& d, const fs::path&) {
         // A rename onto a directory would fail only after all the work, so the expected output
         // has no summary line: the refusal must come before the reading.
         write_file(d / "c", ok_line);
         return fs::create_directory(d / "var.dat");
       },
       "c\n0.1\n",
       " # hueprep: Error writing file var.dat.\n",
       1,
       {"c", "var.dat"},
       "hueprep: var.dat: Is a directory\n"},
      {"the catalogue as the data file",
       file("c", one),
       "c\n0.1\n",
       " # hueprep: Error writing file c.\n",
       1,
       {"c"},
       "hueprep: c: the catalogue itself: writing the data file would destroy it\n",
       "",
       false,
       "",
       "-o c",
       [ok_line](const fs::path& d, const fs::path&) {
         return read_file(d / "c") == ok_line ? "" : "the catalogue changed";
       }},
      {"a symbolic link to the catalogue as the data file",
       [ok_line](const fs::path& d, const fs::path&) {
         // Here the name differs from the catalogue's and only following the link shows that both
         // are one file. A comparison of names alone would let this row through.
         write_file(d / "c", ok_line);
         fs::create_symlink("c", d / "var.dat");
         return true;
       },
       "c\n0.1\n",
       " # hueprep: Error writing file var.dat.\n",
       1,
       {"c", "var.dat"},
       "hueprep: var.dat: the catalogue itself: writing the data file would destroy it\n",
       "",
       false,
       "",
       "",
       [ok_line](const fs::path& d, const fs::path&) -> std::string {
         // Both harms are told apart: replacing the link itself would leave c whole, and writing
         // through it would keep the link but destroy c.
         if (!fs::is_symlink(d / "var.dat")) return "the link was replaced";
         return read_file(d / "c") == ok_line ? "" : "the catalogue changed";
       }},
      {"a symbolic link as the data file: its target is replaced",
       [ok_line](const fs::path& d, const fs::path& root) {
         write_file(d / "c", ok_line);
         fs::create_directory(d / "sub");
         write_file(d / "sub" / "target.dat", previous_results);
         // Link targets are relative to the directory that holds the link. ../link.dat leads to
         // work/var.dat and that to work/sub/target.dat, so resolving a step against the working
         // directory instead of the link's own would end at the wrong place.
         fs::create_symlink("sub/target.dat", d / "var.dat");
         fs::create_symlink("work/var.dat", root / "link.dat");  // a chain of two
         return true;
       },
       "c\n0.1\n",
       summary_line(1, "c", 1),
       0,
       {"c", "sub", "var.dat"},
       none,
       "",
       false,
       "",
       "-o ../link.dat",
       [](const fs::path& d, const fs::path& root) -> std::string {
         if (!fs::is_symlink(d / "var.dat") || !fs::is_symlink(root / "link.dat"))
           return "a link was replaced";
         // A temporary file for a rename belongs beside the final target, in sub/, which the
         // listing of the working directory does not show. This looks there for leftovers.
         std::set<std::string> beside;
         for (const auto& e : fs::directory_iterator(d / "sub"))
           beside.insert(e.path().filename().string());
         if (beside != std::set<std::string>{"target.dat"}) return "files left beside the target";
         return read_file(d / "sub" / "target.dat").rfind("# Colour indices", 0) == 0
                    ? ""
                    : "the target was not replaced";
       }},
      {"a dangling symbolic link as the data file: its target is made",
       [ok_line](const fs::path& d, const fs::path&) {
         write_file(d / "c", ok_line);
         // The target does not exist yet, so a plain test for existence through the link says no;
         // the data must still go to made.dat and not over the link.
         fs::create_symlink("made.dat", d / "var.dat");
         return true;
       },
       "c\n0.1\n",
       summary_line(1, "c", 1),
       0,
       {"c", "made.dat", "var.dat"},
       none,
       "",
       false,
       "",
       "",
       [](const fs::path& d, const fs::path&) -> std::string {
         if (!fs::is_symlink(d / "var.dat")) return "the link was replaced";
         // One selected object gives 161 bytes of header lines and one row of 85, so 246 bytes in
         // all.
         return read_file(d / "made.dat").size() == 161u + 85u ? "" : "the target was not made";
       }},
      // Special files are written in place, never renamed over. The device
      // nodes are made here, with a system device's numbers (needs root).
      {"a full device as the data file",
       [ok_line](const fs::path& d, const fs::path&) {
         write_file(d / "c", ok_line);
         // On Linux the numbers 1 and 7 belong to the device behind /dev/full, which fails each
         // write with "No space left on device". Opening it succeeds, so the error comes only
         // after the reading, and the summary line is expected before the failure message.
         return mknod((d / "var.dat").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
       },
       "c\n0.1\n",
       summary_line(1, "c", 1) + " # hueprep: Error writing file var.dat.\n",
       1,
       {"c", "var.dat"},
       "hueprep: var.dat: No space left on device\n",
       "",
       false,
       "",
       "",
       [](const fs::path& d, const fs::path&) -> std::string {
         return fs::is_character_file(d / "var.dat") ? "" : "the device node was replaced";
       }},
      {"a null device as the data file",
       [ok_line](const fs::path& d, const fs::path&) {
         write_file(d / "c", ok_line);
         // 1 and 3 are the numbers of /dev/null, which accepts and drops whatever is written. The
         // run succeeds, and what matters is that the node is still a device afterwards.
         return mknod((d / "var.dat").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
       },
       "c\n0.1\n",
       summary_line(1, "c", 1),
       0,
       {"c", "var.dat"},
       none,
       "",
       false,
       "",
       "",
       [](const fs::path& d, const fs::path&) -> std::string {
         return fs::is_character_file(d / "var.dat") ? "" : "the device node was replaced";
       }},
      {"a FIFO with a reader as the data file",
       [ok_line](const fs::path& d, const fs::path&) {
         write_file(d / "c", ok_line);
         // The setup starts a cat that reads this FIFO in the background, because opening a FIFO
         // for writing waits for a reader.
         return mkfifo((d / "var.dat").c_str(), 0600) == 0;
       },
       "c\n0.1\n",
       summary_line(1, "c", 1),
       0,
       {"c", "var.dat"},
       none,
       "cat var.dat > '{root}/from-fifo' &",
       false,
       "",
       "",
       [](const fs::path& d, const fs::path& root) -> std::string {
         if (!fs::is_fifo(d / "var.dat")) return "the FIFO was replaced";
         // The reader ends once the data file is closed.
         for (int k = 0; k < 200 && read_file(root / "from-fifo").size() < 246; ++k) usleep(10000);
         return read_file(root / "from-fifo").size() == 161u + 85u ? "" : "the reader got no data";
       }},
      {"standard output as the data file",
       file("c", one),
       "c\n0.1\n",
       summary_line(1, "c", 1) +
           "# Colour indices (and their errors) used in the PCA analysis of the Sloan DSS "
           "catalogue\n",
       0,
       {"c"},
       none,
       "",
       false,
       "",
       "-o /dev/stdout"},
      // The data file is tried before the catalogue is read: no summary line.
      {"a read-only place",
       [ok_line](const fs::path& d, const fs::path&) {
         // The small file system covers the working directory, so the files are made after
         // mounting it and before it is switched to read-only. The order cannot be changed:
         // earlier files would be hidden and later ones refused.
         if (!mount_tmpfs(d, "1m")) return false;
         write_file(d / "c", ok_line);
         write_file(d / "var.dat", previous_results);
         return shell("mount -o remount,ro '" + d.string() + "'") == 0;
       },
       "c\n0.1\n",
       " # hueprep: Error writing file var.dat.\n",
       1,
       {"c", "var.dat"},
       "hueprep: var.dat: Read-only file system\n",
       "",
       true},
      {"a disk that fills while writing",
       [](const fs::path& d, const fs::path& root) {
         // 2000 objects need 161 + 85 × 2000 = 170161 bytes, well over the 64 kB of this file
         // system. The catalogue itself would not fit either and is therefore kept in the scratch
         // directory outside it.
         if (!mount_tmpfs(d, "64k")) return false;
         write_file(root / "outside.cat", repeated_catalogue(2000));
         write_file(d / "var.dat", previous_results);
         return true;
       },
       "{root}/outside.cat\n0.1\n",
       summary_line(2000, "{root}/outside.cat", 2000) + " # hueprep: Error writing file var.dat.\n",
       1,
       {"var.dat"},
       "hueprep: var.dat: No space left on device\n",
       "",
       true},
      {"standard output on a full device",
       file("c", one),
       "c\n0.1\n",
       "",
       1,
       {"c"},
       " # hueprep: Error writing standard output.\n",
       "",
       false,
       "/dev/full"},
      {"exactly 300000 selected objects",
       file("c", [] { return repeated_catalogue(300000); }),
       "c\n0.1\n",
       summary_line(300000, "c", 300000),
       0,
       {"c", "var.dat"},
       none},
      {"300001 selected objects",
       with_previous(file("c", [] { return repeated_catalogue(300001); })),
       "c\n0.1\n",
       " # hueprep: Too many selected objects: the tables hold 300000 rows.\n",
       1,
       {"c", "var.dat"},
       "hueprep: 300001 objects pass a maximum error of 0.1; give a smaller maximum error, or "
       "--max-rows 300001 or more\n",
       "",
       true},
      {"a header in the middle, --on-bad-line=fail",
       with_previous(
           file("c", [ok_line] { return ok_line + ok_line + "# u g r i z\n" + ok_line; })),
       "c\n0.1\n",
       " # hueprep: Error reading file c.\n",
       1,
       {"c", "var.dat"},
       "hueprep: c: line 3: columns 164-218 do not hold ten numbers\n",
       "",
       true,
       "",
       "--on-bad-line=fail"},
      {"blank lines at the end, --on-bad-line=fail",
       file("c", [ok_line] { return ok_line + ok_line + "\n  \n"; }),
       "c\n0.1\n",
       summary_line(2, "c", 2),
       0,
       {"c", "var.dat"},
       none,
       "",
       false,
       "",
       "--on-bad-line=fail"},
      {"numbers at the edges of the single range",
       file("c", edges),
       "c\n0.1\n",
       summary_line(4, "c", 2),
       0,
       {"c", "var.dat"},
       none},
      {"a maximum error of 1E39",
       file("c", edges),
       "c\n1E39\n",
       summary_line(4, "c", 3),
       0,
       {"c", "var.dat"},
       none},
      {"a maximum error of 1E-46",
       file("c", edges),
       "c\n1E-46\n",
       summary_line(4, "c", 0),
       0,
       {"c", "var.dat"},
       nothing_selected + "0)\n"},
      {"a maximum error of NaN",
       file("c", edges),
       "c\nNaN\n",
       summary_line(4, "c", 3),
       0,
       {"c", "var.dat"},
       none},
      {"a maximum error of -Inf",
       file("c", edges),
       "c\n-Inf\n",
       summary_line(4, "c", 0),
       0,
       {"c", "var.dat"},
       nothing_selected + "-inf)\n"},
      {"a maximum error of 10,000 digits",
       file("c", edges),
       "c\n" + ten_thousand_digits + "\n",
       summary_line(4, "c", 2),
       0,
       {"c", "var.dat"},
       none},
      {"a maximum error of 3.4028235E38",
       file("c", edges),
       "c\n3.4028235E38\n",
       summary_line(4, "c", 2),
       0,
       {"c", "var.dat"},
       none},
  };
}

// Shown for the row in test listings instead of its bytes.
void PrintTo(const hostile_row& row, std::ostream* out) { *out << row.what; }

std::string with_root(std::string text, const fs::path& root) {
  // Each pass replaces one placeholder of six characters and searches again from the start, so
  // several in one text are handled. It ends because the directory put in does not itself contain
  // the placeholder.
  for (std::size_t at; (at = text.find("{root}")) != std::string::npos;)
    text.replace(at, 6, root.string());
  return text;
}

// What archives hold and machines do: each row gives the run's standard
// output after the prompts, its standard error, its exit status, the files
// left behind and, where one was there before, that the previous var.dat
// survived. No row may crash, hang or use more than 32 MB.
class HostileInput : public Run, public ::testing::WithParamInterface<hostile_row> {};

// The row is prepared, run once and then compared field by field. The checks after the run mostly
// use EXPECT, so one failing row reports all that differs at once.
TEST_P(HostileInput, FailsCleanlyOrReads) {
  const hostile_row& r = GetParam();
  // Whatever a row mounted on the working directory goes at the end.
  struct unmount {
    fs::path at;
    // Being a destructor, this also runs when the row is skipped or an assertion returns early,
    // and before the fixture clears its directories. For the many rows that mounted nothing,
    // umount fails quietly and its status is ignored.
    ~unmount() { shell("umount '" + at.string() + "' 2>/dev/null"); }
  } unmount_after{dir_};
  if (!r.prepare(dir_, root_)) GTEST_SKIP() << "needs root here (mount, mknod)";
  const run_result result =
      run(with_root(r.input, root_), with_root(r.setup, root_), r.output, r.args);
  EXPECT_EQ(result.status, r.status);
  // When the row sends standard output elsewhere, as to /dev/full, there is nothing captured to
  // compare, and the row rests on its status and standard error.
  if (r.output.empty()) {
    const std::string out = with_root(r.out, root_);
    // This is an assertion because the next line cuts off the prompts by their length, which makes
    // sense only if they are there.
    ASSERT_EQ(result.out.substr(0, prompts.size()), prompts);
    const std::string after = result.out.substr(prompts.size());
    if (r.status == 0) {
      EXPECT_EQ(after.substr(0, out.size()), out);
    } else {
      EXPECT_EQ(after, out);
    }
  }
  const std::string err = with_root(r.err, root_);
  // An expected empty text would match anything as a start, so silence is compared as a whole.
  if (err.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_EQ(result.err.substr(0, err.size()), err);
  }
  EXPECT_EQ(files(), r.files);
  // This runs after the listing has been compared, since it may look through links, wait for a
  // reader or open other files in the scratch directory.
  if (r.left_wrong) {
    EXPECT_EQ(r.left_wrong(dir_, root_), "");
  }
  if (r.keeps_previous) {
    EXPECT_EQ(read_file(dir_ / "var.dat"), previous_results);
  }
#if !defined(HUEPREP_SANITIZE)
  EXPECT_LT(result.max_rss_kb, 32 * 1024);
#endif
}

// Each row's test is named after it: letters and digits kept, the rest '_'.
std::string row_name(const ::testing::TestParamInfo<hostile_row>& row) {
  std::string name;
  // GoogleTest accepts only letters, digits and underscores in these names. The cast is needed
  // because isalnum is undefined for a negative char, which a byte above 127 can be.
  for (const char c : row.param.what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// The table is built once, before the tests run, and each row becomes a test of its own, so one
// can be chosen with a filter and a skipped or failing row does not stop the others.
INSTANTIATE_TEST_SUITE_P(Run, HostileInput, ::testing::ValuesIn(hostile_rows()), row_name);

}  // namespace
