// End-to-end runs on tables whose header row is not on the first line --
// after blank lines, comments, a byte-order mark, or far into the file --
// on rows that are longer than the reading buffer, on comment lines among
// the rows, and on the bad rows of tables, which fail the run unless
// --on-bad-line says otherwise.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command_output.h"
#include "run_fixture.h"
#include "small_fits.h"

namespace run_detection_test {
namespace {

using namespace hueprep_test;

const std::string psf_names[] = {"psfMag_u", "psfMagErr_u", "psfMag_g", "psfMagErr_g",
                                 "psfMag_r", "psfMagErr_r", "psfMag_i", "psfMagErr_i",
                                 "psfMag_z", "psfMagErr_z"};

// The ten names, or values, joined by `between`.
std::string joined(const std::vector<std::string>& fields, const std::string& between) {
  std::string s;
  for (const auto& f : fields) s += (s.empty() ? "" : between) + f;
  return s;
}

const std::string header = joined({std::begin(psf_names), std::end(psf_names)}, ",");
const std::string psf_columns = header;

// Row k of the tables here: ten values, and colours, that differ from row
// to row, all selected at a maximum error of 0.1.
std::vector<std::string> values(int k) {
  const double base[10] = {20.0, .03, 19.0, .02, 18.5, .02, 18.3, .02, 18.2, .03};
  const int cycle[10] = {37, 41, 29, 31, 23, 19, 17, 13, 11, 7};
  std::vector<std::string> v;
  for (int j = 0; j < 10; ++j) {
    char text[16];
    std::snprintf(text, sizeof text, "%.4f",
                  base[j] + (j % 2 == 0 ? 0.011 : 0.0005) * (k % cycle[j]));
    v.emplace_back(text);
  }
  return v;
}

// A CSV of `rows` rows: the header, then the rows, each line ended by `end`.
std::string csv(int rows, const std::string& end = "\n") {
  std::string s = header + end;
  for (int k = 0; k < rows; ++k) s += joined(values(k), ",") + end;
  return s;
}

std::string summary(long read, long selected) {
  char text[128];
  std::snprintf(text, sizeof text, "# hueprep: Read %7ld records from t, selected %7ld.\n", read,
                selected);
  return text;
}

const std::string previous = "previous\n";
const std::string read_failure = " # hueprep: Error reading file t.\n";

class Detection : public Run {
 protected:
  std::string gzipped(const std::string& text) {
    write_file(root_ / "plain", text);
    return output_of("gzip -c '" + (root_ / "plain").string() + "'");
  }

  // One run on the catalogue `text`, saved as t (beside a previous var.dat),
  // after the shell text `setup`, with `args` before the catalogue's name.
  struct Case {
    std::string what, text, args = "";
    int status = 0;
    // Standard output: on success its summary line, after which it must be
    // the run's on `same_as`; on a failure all of it.
    std::string out = "";
    std::string err = "";  // standard error: all of it, or its start when `err_start`
    std::string same_as = "";
    bool err_start = false;
    std::string setup = "";
    std::string name = "t";  // the catalogue's name on the command line
    std::string input = "";  // standard input
    // The columns the survey's conventions chose, which a table's run tells
    // before its rows ("" for no table).
    std::string columns = psf_columns;
  };

  void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      std::string expected_out = c.out, expected_var_dat = previous;
      if (c.status == 0) {
        // The same values as a plain table, read as before.
        write_file(dir_ / "t", c.same_as);
        fs::remove(dir_ / "var.dat");
        const run_result plain = run("", "", "", "t 0.1");
        ASSERT_EQ(plain.status, 0) << plain.err;
        expected_out = c.out + after_summary(plain.out);
        expected_var_dat = read_file(dir_ / "var.dat");
      }
      write_file(dir_ / "t", c.text);
      write_file(dir_ / "var.dat", previous);
      const run_result r = run(c.input, c.setup, "", c.args + " " + c.name + " 0.1");
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.out, expected_out);
      const std::string err =
          (c.columns.empty() ? ""
                             : "hueprep: " + c.name + ": reading columns " + c.columns + "\n") +
          c.err;
      if (c.err_start) {
        EXPECT_EQ(r.err.substr(0, err.size()), err);
      } else {
        EXPECT_EQ(r.err, err);
      }
      // A failed run leaves the previous var.dat as it was.
      EXPECT_EQ(read_file(dir_ / "var.dat"), expected_var_dat);
    }
  }
};

// Where the header row is: after blank lines, comments and a byte-order
// mark, however many; the names trimmed as the values are.
TEST_F(Detection, HeaderRowAfterBlankLinesCommentsAndAByteOrderMark) {
  const std::string bom = "\xef\xbb\xbf";
  std::string many_comments;
  for (int k = 0; k < 30000; ++k) many_comments += "#c\n";
  const std::string long_comment = "#" + std::string(65 << 10, 'c') + "\n";
  std::string wide_header = header, wide_csv;
  for (int k = 0; wide_header.size() < (65 << 10); ++k) wide_header += ",x" + std::to_string(k);
  wide_csv = wide_header + "\n";
  for (int k = 0; k < 5; ++k) {
    wide_csv += joined(values(k), ",");
    for (std::size_t x = header.size(); x < wide_header.size(); ++x)
      if (wide_header[x] == ',') wide_csv += ",7";
    wide_csv += "\n";
  }
  std::string spaced = joined({std::begin(psf_names), std::end(psf_names)}, ", ") + "\n";
  for (int k = 0; k < 5; ++k) spaced += joined(values(k), ", ") + "\n";
  std::string ecsv = "# %ECSV 1.0\n# ---\n# delimiter: ','\n" + csv(5);
  const std::string fixed_records = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03") +
                                    line("20.1 .03 19.1 .03 18.6 .03 18.4 .03 18.3 .03") +
                                    line("20.2 .03 19.2 .03 18.7 .03 18.5 .03 18.4 .03");
  check({
      {"#Table1, a blank line, then the header row", "#Table1\n\n" + csv(5), "", 0, summary(5, 5),
       "", csv(5)},
      {"blank lines of blanks, tabs and CRs before the header row",
       " \n\t\r\n\r\n#Table1\r\n  \r\n" + csv(5, "\r\n"), "", 0, summary(5, 5), "", csv(5)},
      {"a byte-order mark before #Table1", bom + "#Table1\n" + csv(5), "", 0, summary(5, 5), "",
       csv(5)},
      {"a byte-order mark before the header row", bom + csv(5), "", 0, summary(5, 5), "", csv(5)},
      {"a byte-order mark before an ECSV table", bom + ecsv, "", 0, summary(5, 5), "", csv(5)},
      // The fixed-column text after a byte-order mark reads from after it,
      // as its detection did: the mark is no part of the first line's columns.
      {"a byte-order mark before fixed-column records", bom + fixed_records, "", 0, summary(3, 3),
       "", fixed_records, false, "", "t", "", ""},
      {"the header row after 30,000 comment lines", many_comments + csv(5), "", 0, summary(5, 5),
       "", csv(5)},
      {"the header row after 30,000 comment lines, gzip-compressed on a pipe", "", "", 0,
       "# hueprep: Read       5 records from -, selected       5.\n", "", csv(5), false, "", "-",
       gzipped(many_comments + csv(5))},
      {"the header row after a comment of 65 KiB", long_comment + csv(5), "", 0, summary(5, 5), "",
       csv(5)},
      {"a header row of 65 KiB", wide_csv, "", 0, summary(5, 5), "", csv(5)},
      {"', ' between the fields", spaced, "", 0, summary(5, 5), "", csv(5)},
      {"a FITS file named .csv",
       fits_table({{20, .03f, 19, .03f, 18.5f, .03f, 18.3f, .03f, 18.2f, .03f}}), "", 0,
       "# hueprep: Read       1 records from t.csv, selected       1.\n", "",
       header + "\n20,.03,19,.03,18.5,.03,18.3,.03,18.2,.03\n", false, "mv t t.csv;", "t.csv", "",
       psf_columns + " of HDU 1"},
      // What is no table reads as fixed-column text, from after a
      // byte-order mark: a mark alone leaves a blank line.
      {"a byte-order mark alone", bom, "", 0, summary(0, 0),
       "hueprep: warning: no object was selected (maximum error 0.1)\n", "", false, "", "t", "",
       ""},
      {"a byte-order mark alone, read as fixed-column text", bom, "--format=fixed", 0,
       summary(0, 0),
       "hueprep: warning: reading stopped at line 1 of t: columns 164-218 do not hold ten "
       "numbers; the rest of the file was not read\n"
       "hueprep: warning: no object was selected (maximum error 0.1)\n",
       "", false, "", "t", "", ""},
      // Comment lines with no record are an empty catalogue; named
      // fixed-column text, they are its bad records, as always.
      {"comment lines alone", "#Table1\n#\n", "", 0, summary(0, 0),
       "hueprep: warning: t: the catalogue is empty; no object was selected\n", "", false, "", "t",
       "", ""},
      {"comment lines alone, read as fixed-column text", "#Table1\n#\n", "--format=fixed", 0,
       summary(0, 0),
       "hueprep: warning: reading stopped at line 1 of t: columns 164-218 do not hold ten "
       "numbers; the rest of the file was not read\n"
       "hueprep: warning: no object was selected (maximum error 0.1)\n",
       "", false, "", "t", "", ""},
  });
}

// The reading stops, with its reason, where the format cannot be told
// within the bound of the head, and at lines that end in a CR alone.
TEST_F(Detection, TextThatTellsNoFormatIsRefusedWithTheReason) {
  std::string cr_only = "#Table1\r" + csv(5);
  for (char& c : cr_only)
    if (c == '\n') c = '\r';
  check({
      {"CR-only line ends", cr_only, "", 1, read_failure,
       "hueprep: t: lines that end in a CR alone (classic Mac OS text): not read; convert the "
       "line ends first (tr '\\r' '\\n')\n",
       "", false, "", "t", "", ""},
      {"CR-only line ends, CSV named", cr_only, "--format=csv", 1, read_failure,
       "hueprep: t: lines that end in a CR alone (classic Mac OS text): not read; convert the "
       "line ends first (tr '\\r' '\\n')\n",
       "", false, "", "t", "", ""},
      {"17 MiB of comment lines before the header row",
       [] {
         std::string comments;
         while (comments.size() < (17u << 20)) comments += "# a comment line, one of many\n";
         return comments + csv(5);
       }(),
       "", 1, read_failure,
       "hueprep: t: no line in the first 16 MiB tells the format (comments, blank lines or a "
       "line that long before a header row); name it with --format\n",
       "", false, "", "t", "", ""},
  });
}

// Rows as long as they come: a field longer than the reading buffer, in
// quotes or not; a row that goes on past 64 MiB fails with the reason.
TEST_F(Detection, RowsLongerThanTheReadingBuffer) {
  auto with_note = [](int rows, int long_row, const std::string& note) {
    std::string s = header + ",note\n";
    for (int k = 0; k < rows; ++k)
      s += joined(values(k), ",") + ",\"" + (k == long_row ? note : "n") + "\"\n";
    return s;
  };
  // The note first, so that a row cut short loses its values.
  auto note_first = [](int rows, int long_row, const std::string& note) {
    std::string s = "note," + header + "\n";
    for (int k = 0; k < rows; ++k)
      s += "\"" + (k == long_row ? note : std::string("n")) + "\"," + joined(values(k), ",") + "\n";
    return s;
  };
  auto tsv = [](std::string s) {
    for (char& c : s)
      if (c == ',') c = '\t';
    std::erase(s, '"');
    return s;
  };
  const std::string note_256k(262143, 'x');
  std::string note_lines;  // a quoted note of many lines, one of which begins with '#'
  for (int k = 0; k < 3000; ++k)
    note_lines += (k == 1 ? "#line " : "line ") + std::to_string(k) + "\n";
  std::string unclosed = header + ",note\n" + joined(values(0), ",") + ",\"never closed\n";
  while (unclosed.size() < (65u << 20)) unclosed += std::string(1000, 'z') + "\n";
  // The same after 3,000 rows, read in parts: the row is told in the
  // file's numbers, not its part's.
  std::string late_unclosed = header + ",note\n";
  for (int k = 0; k < 3000; ++k) late_unclosed += joined(values(k % 6), ",") + ",x\n";
  late_unclosed += unclosed.substr(unclosed.find('\n') + 1);
  for (const std::string mode : {"", "--on-bad-line=stop", "--on-bad-line=skip"}) {
    SCOPED_TRACE(mode);
    check({
        {"a quoted field of 262,143 characters in row 5 of 10", with_note(10, 4, note_256k), mode,
         0, summary(10, 10), "", csv(10)},
        {"a quoted field of 262,143 characters, first in row 5 of 10", note_first(10, 4, note_256k),
         mode, 0, summary(10, 10), "", csv(10)},
        {"a TSV field of 300,000 characters, first in row 1 of 10",
         tsv(note_first(10, 0, std::string(300000, 'y'))), mode, 0, summary(10, 10), "", csv(10)},
        {"a quoted field of 3,000 lines, one beginning with #", with_note(10, 2, note_lines), mode,
         0, summary(10, 10), "", csv(10)},
    });
  }
  check({{"a quoted field that does not end within 64 MiB", unclosed, "--on-bad-line=skip", 1,
          read_failure,
          "hueprep: t: row 1 is longer than 64 MiB, the most a row may hold: a quoted field that "
          "does not end?\n"},
         {"the same in row 3,001, read in parts on three threads", late_unclosed,
          "--threads=3 --part-size=16K", 1, read_failure,
          "hueprep: t: row 3001 is longer than 64 MiB, the most a row may hold: a quoted field "
          "that does not end?\n"}});
}

// Comment lines among the rows are no rows, as astropy reads them.
TEST_F(Detection, CommentLinesAfterTheHeaderRowAreSkipped) {
  std::string commented = "#Table1\n" + header + "\n# after the header\n";
  for (int k = 0; k < 6; ++k)
    commented += joined(values(k), ",") + "\n" + (k % 2 == 0 ? "#\n" : "# a comment\r\n");
  check({
      {"comments after the header row and between the rows", commented, "", 0, summary(6, 6), "",
       csv(6)},
      {"comments after the header row, --on-bad-line=fail", commented, "--on-bad-line=fail", 0,
       summary(6, 6), "", csv(6)},
      {"a comment after a blank line at the end", csv(6) + "\n#\n", "", 0, summary(6, 6), "",
       csv(6)},
  });
}

// A bad row fails a table's run by default, with a hint how to read on; an
// explicit --on-bad-line always wins; fixed-column text still stops.
TEST_F(Detection, BadRowsFailTablesByDefault) {
  std::string bad_1000 = header + "\n";
  for (int k = 1; k <= 3001; ++k)
    bad_1000 += (k == 1000 ? "20,.03" : joined(values(k), ",")) + "\n";
  std::string good_999 = header + "\n", good_3000 = header + "\n";
  for (int k = 1; k <= 3001; ++k) {
    if (k < 1000) good_999 += joined(values(k), ",") + "\n";
    if (k != 1000) good_3000 += joined(values(k), ",") + "\n";
  }
  auto tsv = [](std::string s) {
    for (char& c : s)
      if (c == ',') c = '\t';
    return s;
  };
  const std::string ecsv = "# %ECSV 1.0\n# ---\n# delimiter: ','\n" + bad_1000;
  const std::string why = "row 1000: 2 fields where the header has 10";
  const std::string hint =
      "hueprep: give --on-bad-line=skip to skip such rows, or --on-bad-line=stop to read only "
      "the rows before the first\n";
  const std::string fixed_ok = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03");
  check({
      {"CSV, by default", bad_1000, "", 1, read_failure, "hueprep: t: " + why + "\n" + hint},
      {"TSV, by default", tsv(bad_1000), "", 1, read_failure, "hueprep: t: " + why + "\n" + hint},
      {"ECSV, by default", ecsv, "", 1, read_failure, "hueprep: t: " + why + "\n" + hint},
      {"CSV, --format=csv", bad_1000, "--format=csv", 1, read_failure,
       "hueprep: t: " + why + "\n" + hint},
      {"CSV, --on-bad-line=fail", bad_1000, "--on-bad-line=fail", 1, read_failure,
       "hueprep: t: " + why + "\n"},
      {"CSV, --on-bad-line=stop", bad_1000, "--on-bad-line=stop", 0, summary(999, 999),
       "hueprep: warning: reading stopped at " + std::string("row 1000 of t: 2 fields where the "
                                                             "header has 10; the rest of the file "
                                                             "was not read\n"),
       good_999},
      {"CSV, --on-bad-line=skip", bad_1000, "--on-bad-line=skip", 0, summary(3000, 3000),
       "hueprep: warning: skipped 1 row of t that could not be read, the first at " + why + "\n",
       good_3000},
      {"CSV, a blank line before the last row, by default",
       csv(4) + "\n" + joined(values(9), ",") + "\n", "", 1, read_failure,
       "hueprep: t: row 5: a blank line\n" + hint},
      {"fixed-column text, by default: it stops", fixed_ok + "# a header\n" + fixed_ok, "", 0,
       summary(1, 1),
       "hueprep: warning: reading stopped at line 2 of t: columns 164-218 do not hold ten "
       "numbers; the rest of the file was not read\n",
       fixed_ok, false, "", "t", "", ""},
  });
}

// The progress line counts a table's rows as rows.
TEST_F(Detection, ProgressCountsRowsOfATable) {
  // 1,500 rows, then, 1.3 s later, 1,500 more: the line is shown once
  // the reading has lasted a second, with the rows read by then -- the
  // first 1,500, or on a loaded machine, where the second may pass before
  // the pipe has given them all, fewer.
  write_file(dir_ / "t", csv(3000));
  const std::size_t first_part = csv(1500).size();
  const run_result r =
      run("",
          "mkfifo fifo; { head -c " + std::to_string(first_part) + " t; sleep 1.3; tail -c +" +
              std::to_string(first_part + 1) + " t; } > fifo &",
          "", "--progress fifo 0.1");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, 16), "# hueprep: Read ");
  EXPECT_EQ(r.err.rfind("hueprep: ", 0), 0u) << r.err;
  const std::size_t rows = r.err.find(" rows, ");
  ASSERT_NE(rows, std::string::npos) << r.err;
  const std::size_t number = r.err.rfind(", ", rows) + 2;
  const long shown = std::stol(r.err.substr(number, rows - number));
  EXPECT_GT(shown, 0) << r.err;
  EXPECT_LE(shown, 1500) << r.err;
  EXPECT_EQ(r.err.find(" lines"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace run_detection_test
