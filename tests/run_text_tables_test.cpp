// End-to-end runs on the plain-text tables -- astropy's ascii, basic,
// commented_header, fixed_width and IPAC tables, VizieR's TSV, an ECSV of
// array columns -- written from a CSV the test writes, against the run on
// that CSV; and the catalogues that are refused rather than read as empty.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "run_fixture.h"
#include "sweeps.h"

namespace run_text_tables_test {
namespace {

using namespace hueprep_test;

// In a brief sweep each table is read detected and in the smallest
// ranges only.
const bool brief = hueprep_test::brief_sweeps();

const std::string psf_columns =
    "psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,psfMag_i,psfMagErr_i,psfMag_z,"
    "psfMagErr_z";
const std::string array_columns =
    "PSFMAG[0],ERR_PSFMAG[0],PSFMAG[1],ERR_PSFMAG[1],PSFMAG[2],ERR_PSFMAG[2],PSFMAG[3],"
    "ERR_PSFMAG[3],PSFMAG[4],ERR_PSFMAG[4]";

// A CSV of `rows` objects: an identifier, a name with a blank in some, the
// ten values -- some missing (an empty field), some magnitudes 99.99 --
// and a column after them.
std::string objects_csv(int rows) {
  std::string csv =
      "objID,name,psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,psfMag_i,"
      "psfMagErr_i,psfMag_z,psfMagErr_z,ra\n";
  unsigned state = 12345;
  auto next = [&state](unsigned range) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % range;
  };
  char field[32];
  for (int row = 0; row < rows; ++row) {
    csv += std::to_string(1237650000000000000LL + row) + ",";
    // Names with a blank, and with a bar (which fixed_width writes as it is).
    csv += row % 5 == 0   ? "J" + std::to_string(row) + " +01"
           : row % 7 == 3 ? "obj" + std::to_string(row) + "|b"
                          : "obj" + std::to_string(row);
    for (int k = 0; k < 10; ++k) {
      if (k % 2 == 0)
        std::snprintf(field, sizeof field, ",%u.%02u", 17 + next(6), next(100));
      else
        std::snprintf(field, sizeof field, ",0.%03u", 3 + next(70));
      if (row % 13 == 7 && k == row % 10) field[1] = '\0';  // missing
      if (row % 17 == 5 && k == 4) std::snprintf(field, sizeof field, ",99.99");
      csv += field;
    }
    std::snprintf(field, sizeof field, ",%u.%04u\n", next(360), next(10000));
    csv += field;
  }
  return csv;
}

class TextTables : public Run {
 protected:
  struct outputs {
    run_result run;
    std::string var_dat, ids;
  };
  // Runs on `file` copied to table.txt, so that every output names the same
  // catalogue.
  outputs run_on(const std::string& file, const std::string& args) {
    fs::copy_file(dir_ / file, dir_ / "table.txt", fs::copy_options::overwrite_existing);
    fs::remove(dir_ / "var.dat");
    fs::remove(dir_ / "ids.txt");
    outputs o;
    o.run = run("", "", "", args + " --ids=ids.txt table.txt 0.1");
    o.var_dat = read_file(dir_ / "var.dat");
    o.ids = read_file(dir_ / "ids.txt");
    return o;
  }
};

TEST_F(TextTables, EachGivesTheCsvRunByteForByte) {
  write_file(dir_ / "objects.csv", objects_csv(250));
  ASSERT_EQ(shell(std::string(python) + " '" + text_tables_script + "' '" +
                  (dir_ / "objects.csv").string() + "' '" + dir_.string() + "'"),
            0);
  const outputs csv = run_on("objects.csv", "");
  ASSERT_EQ(csv.run.status, 0) << csv.run.err;
  ASSERT_NE(csv.run.out.find("Read     250 records from table.txt"), std::string::npos);
  ASSERT_GT(std::count(csv.var_dat.begin(), csv.var_dat.end(), '\n'), 150);
  struct Case {
    const char* file;
    const char* format;  // its --format word
    const std::string& columns;
  } cases[] = {
      {"ascii.txt", "basic", psf_columns},
      {"basic.txt", "basic", psf_columns},
      {"commented.txt", "commented_header", psf_columns},
      {"fixed_width.txt", "fixed_width", psf_columns},
      {"fixed_width_ruled.txt", "fixed_width", psf_columns},
      {"ipac.tbl", "ipac", psf_columns},
      {"ipac_999.tbl", "ipac", psf_columns},
      {"vizier.tsv", "vizier_tsv", psf_columns},
      {"arrays.ecsv", "ecsv", array_columns},
  };
  for (const auto& c : cases) {
    // Detected, named, and read in ranges on several threads: of 1,000
    // bytes, and of 100, shorter than the header, whose first part holds no
    // row.
    for (const std::string& args : {std::string(), "--format=" + std::string(c.format),
                                    std::string("--threads=3 --part-size=1000"),
                                    std::string("--threads=2 --part-size=100")}) {
      if (brief && args != "" && args != "--threads=2 --part-size=100") continue;
      SCOPED_TRACE(std::string(c.file) + " " + args);
      const outputs o = run_on(c.file, args);
      EXPECT_EQ(o.run.status, 0);
      EXPECT_EQ(o.run.err, "hueprep: table.txt: reading columns " + c.columns + "\n");
      EXPECT_EQ(o.run.out, csv.run.out);
      EXPECT_EQ(o.var_dat, csv.var_dat);
      EXPECT_EQ(o.ids, csv.ids);
#if !defined(HUEPREP_SANITIZE)
      EXPECT_LT(o.run.max_rss_kb, 32 * 1024);
#endif
    }
  }
}

// What no reader knows fails with its reason, the previous var.dat as it
// was; a catalogue of comments alone is still an empty one, and
// --format=fixed reads a first line that is no record as it always did.
TEST_F(TextTables, WhatNoReaderKnowsIsRefused) {
  const std::string record = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03");
  const std::string refused = "hueprep: cat.txt: not a catalogue hueprep reads: ";
  struct Case {
    const char* what;
    std::string catalogue, args;
    int status;
    std::string err;  // all of standard error, or its start when the run succeeds
  } cases[] = {
      {"an HTML error page", "<!DOCTYPE html>\n<html><body>502 Bad Gateway</body></html>\n", "", 1,
       refused + "an HTML page (a web service's error or login page?)\n"},
      {"a JSON answer", "{\"status\": \"ERROR\", \"message\": \"query timed out\"}\n", "", 1,
       refused + "a JSON document\n"},
      {"XML that is no VOTable", "<?xml version=\"1.0\"?>\n<error>timed out</error>\n", "", 1,
       refused + "an XML document that is no VOTable\n"},
      {"a short first line", "# objects\n\n20.0 .03 19.0 .03\n" + record, "", 1,
       refused + "line 3 is neither a table header naming the columns nor a fixed-column record\n"},
      {"a header line before the records", "objID ra dec u g r i z\n" + record, "", 1,
       refused + "line 1 is neither a table header naming the columns nor a fixed-column record\n"},
      {"the same, read as fixed-column text", "objID ra dec u g r i z\n" + record, "--format=fixed",
       0,
       "hueprep: warning: reading stopped at line 1 of cat.txt: columns 164-218 do not hold ten "
       "numbers; the rest of the file was not read\n"},
      {"comment lines alone", "# nothing selected\n# today\n", "", 0,
       "hueprep: warning: cat.txt: the catalogue is empty"},
      {"an empty file", "", "", 0, "hueprep: warning: cat.txt: the catalogue is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir_ / "cat.txt", c.catalogue);
    write_file(dir_ / "var.dat", "the previous run's\n");
    const run_result r = run("", "", "", c.args + " cat.txt 0.1");
    EXPECT_EQ(r.status, c.status);
    if (c.status != 0) {
      EXPECT_EQ(r.out, " # hueprep: Error reading file cat.txt.\n");
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(read_file(dir_ / "var.dat"), "the previous run's\n");
      EXPECT_EQ(files(), (std::set<std::string>{"cat.txt", "var.dat"}));
    } else {
      EXPECT_EQ(r.out.substr(0, 47), "# hueprep: Read       0 records from cat.txt, s");
      EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    }
  }
}

// A fixed_width value that holds a bar: read at the header's places where
// the row's bars stand where the header's do, both ends included, with bars
// at the ends or without; a row wider than the header is a bad row, never
// read at the wrong places.
TEST_F(TextTables, AFixedWidthValueWithABarIsReadAtTheHeadersPlaces) {
  const std::vector<std::string> names = {"name",  "u", "err_u", "g", "err_g", "r",
                                          "err_r", "i", "err_i", "z", "err_z"};
  auto row = [](const std::vector<std::string>& fields) {
    std::string text = "|";
    for (const std::string& f : fields)
      text += " " + std::string(f.size() < 6 ? 6 - f.size() : 0, ' ') + f + " |";
    return text + "\n";
  };
  // Without bars at the ends, as astropy writes with bookend=False: the
  // first column's values, wider than its name, start left of it.
  auto unbooked = [](const std::vector<std::string>& fields) {
    std::string text;
    for (const std::string& f : fields)
      text += (text.empty() ? "" : " | ") + std::string(f.size() < 6 ? 6 - f.size() : 0, ' ') + f;
    return text + "\n";
  };
  std::vector<std::string> values = {"c|d", "20.0", ".03", "19.0", ".03", "18.5",
                                     ".03", "18.3", ".03", "18.2", ".03"};
  const std::string aligned = row(values);
  std::vector<std::string> name_last(names.begin() + 1, names.end()),
      values_last(values.begin() + 1, values.end());
  name_last.push_back(names.front());
  values_last.push_back(values.front());
  values.back() = "0.0300000";  // wider than its column: the row's last bar moves
  const std::string wider = row(values);
  const std::string columns =
      "hueprep: cat.txt: reading columns u,err_u,g,err_g,r,err_r,i,err_i,z,err_z\n";
  struct Case {
    const char* what;
    std::string header, rows;
    int status;
    std::string out, err;  // a line of standard output; all of standard error
  } cases[] = {
      {"aligned", row(names), aligned, 0, "Read       1 records from cat.txt, selected       1.",
       columns},
      {"the last value wider", row(names), wider, 1, " # hueprep: Error reading file cat.txt.",
       columns + "hueprep: cat.txt: row 1: 12 fields where the header has 11\n" +
           "hueprep: give --on-bad-line=skip to skip such rows, or --on-bad-line=stop to read "
           "only the rows before the first\n"},
      // u - g = 20.0 - 19.0, less the offsets.
      {"no bars at the ends", unbooked(name_last), unbooked(values_last), 0,
       "# avg(1) =    -0.3200000524520874\n", columns},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir_ / "cat.txt", c.header + c.rows);
    const run_result r = run("", "", "", "--format=fixed_width cat.txt 0.1");
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace run_text_tables_test
