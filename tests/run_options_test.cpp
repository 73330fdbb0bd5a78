// End-to-end runs of the options that say how to read the catalogue: the
// maximum error on the command line, --columns and --hdu, and the columns
// found by name, told before the reading. Each table row gives the command
// line, all of standard output, the start of standard error (all of it when
// empty), the exit status and the files left in the working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace run_options_test {
namespace {

using namespace hueprep_test;

const std::string usage =
    "Usage: hueprep [OPTION]... [CATALOGUE... [MAX_ERROR]]\n"
    "Try 'hueprep --help' for more information.\n";
const std::string try_help = "Try 'hueprep --help' for more information.\n";

struct option_case {
  std::string args, out, err;
  int status;
  std::set<std::string> files;
};

class Options : public Run {
 protected:
  void expect_cases(const std::vector<option_case>& cases, const std::string& input = "") {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.args);
      fs::remove(dir_ / "var.dat");
      fs::remove(dir_ / "ids");
      const run_result r = run(input, "", "", c.args);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
      if (c.err.empty()) {
        EXPECT_EQ(r.err, "");
      }
      EXPECT_EQ(files(), c.files);
    }
  }
};

// The worked example, selected from a maximum error of 0.0425, and an object
// selected from 0.054.
const std::string near = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03");
const std::string far = line("21.3 .05 20.1 .02 19.2 .02 18.9 .02 18.7 .04");

std::string not_plain(const std::string& text) {
  return "hueprep: MAX_ERROR must be a plain non-negative decimal number, such as 0.1 or 1e-2, "
         "not '" +
         text + "'\n" + usage;
}

std::string not_number(const std::string& text) {
  return "hueprep: MAX_ERROR is not a number: '" + text + "'\n" + usage;
}

// MAX_ERROR on the command line is a plain non-negative decimal; any other
// number free-format reading would take (a sign, NaN, Inf, a decimal comma,
// blanks, a second number) is a usage error, as text that is no number is.
TEST_F(Options, MaxErrorIsAPlainDecimal) {
  const std::string catalogue = near + far;
  write_file(dir_ / "cat.txt", catalogue);
  auto console = [&catalogue](float max_error) {
    return reference_run(catalogue, "cat.txt", max_error).console;
  };
  const std::set<std::string> cat = {"cat.txt"}, written = {"cat.txt", "var.dat"};
  const std::string none_selected = "hueprep: warning: no object was selected (maximum error 0)\n";
  expect_cases({
      {"cat.txt 0.05", console(0.05f), "", 0, written},
      {"cat.txt .1", console(0.1f), "", 0, written},
      {"cat.txt 1.", console(1.0f), "", 0, written},
      {"cat.txt 000.0500", console(0.05f), "", 0, written},
      {"cat.txt 5e-2", console(0.05f), "", 0, written},
      {"cat.txt 5E-2", console(0.05f), "", 0, written},
      {"cat.txt 0.5e-1", console(0.05f), "", 0, written},
      {"cat.txt 5d-2", console(0.05f), "", 0, written},
      {"cat.txt 5D-2", console(0.05f), "", 0, written},
      {"cat.txt 1e+0", console(1.0f), "", 0, written},
      {"cat.txt 0", console(0.0f), none_selected, 0, written},
      // Read as the dialogue reads it: beyond the singles, an infinity.
      {"cat.txt 1E39", console(std::numeric_limits<float>::infinity()), "", 0, written},
      {"cat.txt nan", "", not_plain("nan"), 2, cat},
      {"cat.txt NaN", "", not_plain("NaN"), 2, cat},
      {"cat.txt inf", "", not_plain("inf"), 2, cat},
      {"cat.txt Infinity", "", not_plain("Infinity"), 2, cat},
      {"cat.txt 0,1", "", not_plain("0,1"), 2, cat},
      {"cat.txt 0,", "", not_plain("0,"), 2, cat},
      {"cat.txt +0.1", "", not_plain("+0.1"), 2, cat},
      {"-- cat.txt -0.1", "", not_plain("-0.1"), 2, cat},
      {"-- cat.txt -0", "", not_plain("-0"), 2, cat},
      {"cat.txt ' 0.1'", "", not_plain(" 0.1"), 2, cat},
      {"cat.txt '0.1 '", "", not_plain("0.1 "), 2, cat},
      {"cat.txt '0.1 0.2'", "", not_plain("0.1 0.2"), 2, cat},
      {"cat.txt '0.05 words'", "", not_plain("0.05 words"), 2, cat},
      {"cat.txt .", "", not_number("."), 2, cat},
      {"cat.txt e5", "", not_number("e5"), 2, cat},
      {"cat.txt 1e", "", not_number("1e"), 2, cat},
      {"cat.txt 1e+-2", "", not_number("1e+-2"), 2, cat},
      {"cat.txt 1.2.3", "", not_number("1.2.3"), 2, cat},
      {"cat.txt 0x1p-3", "", not_number("0x1p-3"), 2, cat},
      {"cat.txt ''", "", not_number(""), 2, cat},
  });
}

// What the command line takes, it reads as the dialogue does: the decimal
// rounded once to the nearest single. The value shows in the messages
// that name it (the shortest decimal that reads back as it): too many
// objects for --max-rows 1, or none selected.
TEST_F(Options, MaxErrorReadsAsInTheDialogue) {
  const std::string precise = line("20.0 .001 19.0 .001 18.5 .001 18.3 .001 18.2 .001");
  write_file(dir_ / "cat.txt", precise + precise);
  const std::string too_many = " # hueprep: Too many selected objects: the tables hold 1 rows.\n";
  auto passing = [](const std::string& shown) {
    return "hueprep: 2 objects pass a maximum error of " + shown +
           "; give a smaller maximum error, or --max-rows 2 or more\n";
  };
  auto none = [](const std::string& shown) {
    return "hueprep: warning: no object was selected (maximum error " + shown + ")\n";
  };
  struct Case {
    std::string text, err;
  } cases[] = {
      {"0.1", passing("0.1")},
      {"1D-1", passing("0.1")},
      {".1e0", passing("0.1")},
      {"0.1000000001", passing("0.1")},
      {"16777217", passing("16777216")},
      // Above the midpoint between 1 and the next single by less than half
      // a double's step: through a double, it would be the midpoint, and 1.
      {"1.0000000596046448", passing("1.0000001")},
      {"1.0000000596046447", passing("1")},
      {"3.4028235E38", passing("3.4028235e+38")},
      {"1E39", passing("inf")},
      {"0.001", none("0.001")},
      {"14E-46", none("1e-45")},
      {"7E-46", none("0")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const run_result given = run("", "", "", "--max-rows 1 cat.txt " + c.text);
    const run_result asked = run(c.text + "\n", "", "", "--max-rows 1 cat.txt");
    EXPECT_EQ(given.err, c.err);
    EXPECT_EQ(asked.err, given.err);
    EXPECT_EQ(asked.out, prompt_error + given.out);
    EXPECT_EQ(asked.status, given.status);
    if (c.err.rfind("hueprep: 2 objects", 0) == 0) {
      EXPECT_EQ(given.status, 1);
      EXPECT_EQ(given.out, too_many);
    } else {
      EXPECT_EQ(given.status, 0);
    }
  }
}

const std::string psf_columns =
    "psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,psfMag_i,psfMagErr_i,psfMag_z,"
    "psfMagErr_z";
const std::string dr16q_columns =
    "PSFMAG[0],ERR_PSFMAG[0],PSFMAG[1],ERR_PSFMAG[1],PSFMAG[2],ERR_PSFMAG[2],PSFMAG[3],"
    "ERR_PSFMAG[3],PSFMAG[4],ERR_PSFMAG[4]";
const std::string near_row = "20.0,.03,19.0,.03,18.5,.03,18.3,.03,18.2,.03";
const std::string far_row = "21.3,.05,20.1,.02,19.2,.02,18.9,.02,18.7,.04";

// The ten psfMag columns with the one of `place` (from 0: u, u's error, g,
// ...) named `name` instead.
std::string psf_with(std::size_t place, const std::string& name) {
  std::string list;
  std::size_t start = 0;
  for (std::size_t k = 0; k < 10; ++k) {
    const std::size_t end = std::min(psf_columns.find(',', start), psf_columns.size());
    list += (k == 0 ? "" : ",") + (k == place ? name : psf_columns.substr(start, end - start));
    start = end + 1;
  }
  return list;
}

// `text` with each `from` made `to`.
std::string renamed(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

class Columns : public Options {
 protected:
  // The two objects as fixed-column text (cat.txt) and as CSV (psf.csv),
  // with forty more columns before them (wide.csv); astropy's tables of 300
  // more (tests/tables/make_tables.py): DR16Q-style FITS (dr16q.fits, the
  // table in HDU 2), a scalar FITS table (scalar.fits) and a CasJobs CSV
  // (casjobs.csv), with the report of the text of their values.
  void SetUp() override {
    Options::SetUp();
    write_file(dir_ / "cat.txt", near + far);
    write_file(dir_ / "psf.csv", psf_columns + "\n" + near_row + "\n" + far_row + "\n");
    std::string extra;
    for (int c = 1; c < 40; ++c) extra += ",extra" + std::to_string(c);
    std::string zeros;
    for (int c = 1; c < 40; ++c) zeros += ",0";
    write_file(dir_ / "wide.csv", "objID" + extra + "," + psf_columns + "\n1" + zeros + "," +
                                      near_row + "\n2" + zeros + "," + far_row + "\n");
    ASSERT_EQ(make_catalogue(300, 23, root_ / "tables.cat"), 0);
    ASSERT_EQ(make_tables_of(root_ / "tables.cat", root_), 0);
    for (const char* table : {"dr16q.fits", "scalar.fits", "casjobs.csv"})
      fs::copy_file(root_ / table, dir_ / table);
    fs::copy_file(root_ / "tables.cat", dir_ / "tables.cat");
    const run_result text = run("", "", "", "tables.cat 0.1");
    ASSERT_EQ(text.status, 0);
    tables_console = text.out;
    fs::remove(dir_ / "tables.cat");
    fs::remove(dir_ / "var.dat");
  }

  // The report of the tables' run on `name`.
  std::string tables_report(const std::string& name) const {
    return renamed(tables_console, "from tables.cat,", "from " + name + ",");
  }

  std::string tables_console;
  const std::set<std::string> fixtures = {"cat.txt",     "psf.csv",    "wide.csv",
                                          "casjobs.csv", "dr16q.fits", "scalar.fits"};
  std::set<std::string> with(std::initializer_list<std::string> more) const {
    std::set<std::string> s = fixtures;
    s.insert(more);
    return s;
  }
};

// --columns: blanks around a name are no part of it; a column named twice
// is a usage error; a column the table does not have, or not in the shape
// named, is a failure that says what the table has.
TEST_F(Columns, NamedColumns) {
  const std::string psf_console = reference_run(near + far, "psf.csv", 0.1f).console;
  const std::string failed_psf = " # hueprep: Error reading file psf.csv.\n";
  const std::string failed_dr16q = " # hueprep: Error reading file dr16q.fits.\n";
  std::string wide_list = "objID";
  for (int c = 1; c < 40; ++c) wide_list += ", extra" + std::to_string(c);
  auto dr16q_with = [](const std::string& first) {
    return "--columns=" + first + dr16q_columns.substr(dr16q_columns.find(',')) + " dr16q.fits 0.1";
  };
  expect_cases({
      {"'--columns=psfMag_u, psfMagErr_u,psfMag_g ,psfMagErr_g,psfMag_r,\tpsfMagErr_r,psfMag_i,"
       "psfMagErr_i, psfMag_z , psfMagErr_z' psf.csv 0.1",
       psf_console, "", 0, with({"var.dat"})},
      {"'--columns=" + dr16q_columns.substr(0, 9) + " ," +
           renamed(dr16q_columns.substr(10), ",", ", ") + "' dr16q.fits 0.1",
       tables_report("dr16q.fits"), "", 0, with({"var.dat"})},
      {"--columns=" + psf_with(2, "psfMag_u") + " psf.csv 0.1", "",
       "hueprep: --columns names psfMag_u twice: for u and for g\n" + usage, 2, fixtures},
      {"--columns=" + psf_with(9, "PSFMAGERR_U") + " psf.csv 0.1", "",
       "hueprep: --columns names PSFMAGERR_U twice: for u's error and for z's error\n" + usage, 2,
       fixtures},
      {"'--columns=" + psf_with(4, " psfMag_u ") + "' psf.csv 0.1", "",
       "hueprep: --columns names psfMag_u twice: for u and for r\n" + usage, 2, fixtures},
      {"--columns=" + dr16q_columns.substr(0, dr16q_columns.rfind(',')) +
           ",psfmag[0] dr16q.fits 0.1",
       "", "hueprep: --columns names psfmag[0] twice: for u and for z's error\n" + usage, 2,
       fixtures},
      {dr16q_with("ERR_PSFMAG[1]"), "",
       "hueprep: --columns names ERR_PSFMAG[1] twice: for u and for g's error\n" + usage, 2,
       fixtures},
      {"--columns=" + psf_with(9, "psfMagErr_q") + " psf.csv 0.1", failed_psf,
       "hueprep: psf.csv: no column psfMagErr_q in the table; it has psfMag_u, psfMagErr_u, "
       "psfMag_g, psfMagErr_g, psfMag_r, psfMagErr_r, psfMag_i, psfMagErr_i, psfMag_z, "
       "psfMagErr_z\n",
       1, fixtures},
      // Fifty columns: the first forty are listed.
      {"--columns=" + psf_with(0, "psfMag_q") + " wide.csv 0.1",
       " # hueprep: Error reading file wide.csv.\n",
       "hueprep: wide.csv: no column psfMag_q in the table; it has " + wide_list +
           ", and 10 more\n",
       1, fixtures},
      {dr16q_with("PSFMAG"), failed_dr16q,
       "hueprep: dr16q.fits: column PSFMAG holds 5 values: name one as PSFMAG[k], k from 0 to 4\n",
       1, fixtures},
      {dr16q_with("psfmag[5]"), failed_dr16q,
       "hueprep: dr16q.fits: column PSFMAG holds 5 values, PSFMAG[0] to PSFMAG[4]: there is no "
       "psfmag[5]\n",
       1, fixtures},
      {dr16q_with("THING_ID[1]"), failed_dr16q,
       "hueprep: dr16q.fits: column THING_ID holds one value: name it THING_ID, without [1]\n", 1,
       fixtures},
      {dr16q_with("SDSS_NAME"), failed_dr16q,
       "hueprep: dr16q.fits: column SDSS_NAME holds no numbers\n", 1, fixtures},
  });
}

// A header that names a chosen column twice (in any case) fails with the
// columns' numbers: which one the values are in cannot be told. A column
// named twice that is not read is no matter.
TEST_F(Columns, HeaderNamingAColumnTwice) {
  // Each with the two objects, and its extra columns' values before and
  // after theirs.
  auto table = [](const std::string& before, const std::string& after, const std::string& value) {
    return before + psf_columns + after + "\n" + value + near_row + (after.empty() ? "" : ",1") +
           "\n" + value + far_row + (after.empty() ? "" : ",1") + "\n";
  };
  write_file(dir_ / "twice.csv", table("", ",PSFMAG_U", ""));
  write_file(dir_ / "thrice.csv", renamed(table("", ",psfMag_u,psfmag_U", ""), ",1\n", ",1,1\n"));
  write_file(dir_ / "ra.csv", table("ra,", ",ra", "0,"));
  write_file(dir_ / "objid.csv", table("objID,", ",objID", "7,"));
  std::string scalar = read_file(dir_ / "scalar.fits");
  const std::size_t ra = scalar.find("TTYPE12 = 'ra      '");
  ASSERT_NE(ra, std::string::npos);
  scalar.replace(ra + 11, 8, "psfMag_u");
  write_file(dir_ / "twice.fits", scalar);
  const std::set<std::string> all =
      with({"twice.csv", "thrice.csv", "ra.csv", "objid.csv", "twice.fits"});
  auto cannot_tell = [](const std::string& name, const std::string& columns) {
    return "hueprep: " + name + ": columns " + columns +
           " named psfMag_u (in any case): which one holds the values cannot be told";
  };
  expect_cases({
      {"twice.csv 0.1", " # hueprep: Error reading file twice.csv.\n",
       cannot_tell("twice.csv", "1 and 11 of the table are both") + "\n", 1, all},
      {"--columns=" + psf_columns + " twice.csv 0.1", " # hueprep: Error reading file twice.csv.\n",
       cannot_tell("twice.csv", "1 and 11 of the table are both") + "\n", 1, all},
      {"thrice.csv 0.1", " # hueprep: Error reading file thrice.csv.\n",
       cannot_tell("thrice.csv", "1, 11 and 12 of the table are all") + "\n", 1, all},
      {"twice.fits 0.1", " # hueprep: Error reading file twice.fits.\n",
       cannot_tell("twice.fits", "2 and 12 of the table are both") + " (HDU 1)\n", 1, all},
      {"ra.csv 0.1", reference_run(near + far, "ra.csv", 0.1f).console,
       "hueprep: ra.csv: reading columns " + psf_columns + "\n", 0,
       with({"twice.csv", "thrice.csv", "ra.csv", "objid.csv", "twice.fits", "var.dat"})},
      {"objid.csv 0.1", reference_run(near + far, "objid.csv", 0.1f).console,
       "hueprep: objid.csv: reading columns " + psf_columns + "\n", 0,
       with({"twice.csv", "thrice.csv", "ra.csv", "objid.csv", "twice.fits", "var.dat"})},
      // The identifier is read only for --ids: then it is either column's.
      {"--ids=ids objid.csv 0.1", " # hueprep: Error reading file objid.csv.\n",
       "hueprep: objid.csv: reading columns " + psf_columns +
           "\nhueprep: objid.csv: columns 1 and 12 of the table are both named objID (in any "
           "case): which one holds the values cannot be told\n",
       1, all},
  });
}

// --columns and --id-column apply to tables, --hdu to FITS files: given for another
// format, each is a usage error -- when the command line names the format,
// at once; when the format is told by the catalogue's first bytes, then,
// before any row is read or any file written.
TEST_F(Columns, ColumnsAndHduApplyToTheirFormats) {
  ASSERT_EQ(shell("cd '" + dir_.string() + "' && gzip -k psf.csv && gzip -c cat.txt > cat.gz"), 0);
  write_file(dir_ / "empty", "");
  const std::set<std::string> all = with({"psf.csv.gz", "cat.gz", "empty"});
  auto written = [&all] {
    std::set<std::string> s = all;
    s.insert("var.dat");
    return s;
  };
  auto told = [](const std::string& name, const std::string& option, const std::string& format) {
    return "hueprep: " + name + ": " + option + ", and this catalogue is " + format + "\n" +
           try_help;
  };
  const std::string columns = "--columns applies to tables";
  const std::string hdu = "--hdu applies to FITS files and VOTables only";
  expect_cases({
      {"--format=fixed --columns=" + psf_columns + " cat.txt 0.1", "",
       "hueprep: " + columns + ", not to --format=fixed\n" + usage, 2, all},
      {"--columns=" + psf_columns + " --format=fixed psf.csv 0.1", "",
       "hueprep: " + columns + ", not to --format=fixed\n" + usage, 2, all},
      {"--format=csv --hdu=1 psf.csv 0.1", "",
       "hueprep: " + hdu + ", not to --format=csv\n" + usage, 2, all},
      {"--hdu=2 --format=tsv psf.csv 0.1", "",
       "hueprep: " + hdu + ", not to --format=tsv\n" + usage, 2, all},
      {"--format=ecsv --hdu=2 psf.csv 0.1", "",
       "hueprep: " + hdu + ", not to --format=ecsv\n" + usage, 2, all},
      {"--format=fixed --hdu=1 cat.txt 0.1", "",
       "hueprep: " + hdu + ", not to --format=fixed\n" + usage, 2, all},
      {"--columns=" + psf_columns + " cat.txt 0.1", "",
       told("cat.txt", columns, "fixed-column text"), 2, all},
      {"--columns=" + psf_columns + " cat.gz 0.1", "", told("cat.gz", columns, "fixed-column text"),
       2, all},
      {"--hdu=1 cat.txt 0.1", "", told("cat.txt", hdu, "fixed-column text"), 2, all},
      {"--id-column=objID --ids=ids cat.txt 0.1", "",
       told("cat.txt", "--id-column applies to tables", "fixed-column text"), 2, all},
      {"--hdu=1 psf.csv 0.1", "", told("psf.csv", hdu, "a CSV table"), 2, all},
      {"--hdu=1 psf.csv.gz 0.1", "", told("psf.csv.gz", hdu, "a CSV table"), 2, all},
      {"--format=auto --hdu=1 --columns=" + psf_columns + " psf.csv 0.1", "",
       told("psf.csv", hdu, "a CSV table"), 2, all},
      // Where they apply.
      {"--format=fits --hdu=2 dr16q.fits 0.1", tables_report("dr16q.fits"),
       "hueprep: dr16q.fits: reading columns " + dr16q_columns + " of HDU 2\n", 0, written()},
      {"--hdu=2 dr16q.fits 0.1", tables_report("dr16q.fits"),
       "hueprep: dr16q.fits: reading columns " + dr16q_columns + " of HDU 2\n", 0, written()},
      {"--format=csv --columns=" + psf_columns + " psf.csv 0.1",
       reference_run(near + far, "psf.csv", 0.1f).console, "", 0, written()},
      // An empty catalogue is of no format: read as one of no objects.
      {"--hdu=1 --columns=" + psf_columns + " empty 0.1", reference_run("", "empty", 0.1f).console,
       "hueprep: warning: empty: the catalogue is empty; no object was selected\n", 0, written()},
  });
}

// Columns found by their names, not named with --columns, are named on
// standard error before the rows are read: a wrong choice shows at once.
TEST_F(Columns, ColumnsFoundByNameAreToldBeforeReading) {
  const std::string written_psf = reference_run(near + far, "psf.csv", 0.1f).console;
  const std::string csv_told = "hueprep: psf.csv: reading columns " + psf_columns + "\n";
  expect_cases({
      {"psf.csv 0.1", written_psf, csv_told, 0, with({"var.dat"})},
      {"casjobs.csv 0.1", tables_report("casjobs.csv"),
       "hueprep: casjobs.csv: reading columns " + psf_columns + "\n", 0, with({"var.dat"})},
      {"scalar.fits 0.1", tables_report("scalar.fits"),
       "hueprep: scalar.fits: reading columns " + psf_columns + " of HDU 1\n", 0,
       with({"var.dat"})},
      {"dr16q.fits 0.1", tables_report("dr16q.fits"),
       "hueprep: dr16q.fits: reading columns " + dr16q_columns + " of HDU 2\n", 0,
       with({"var.dat"})},
      // Told whatever comes of the reading.
      {"--max-rows=1 psf.csv 0.1",
       " # hueprep: Too many selected objects: the tables hold 1 rows.\n",
       csv_told + "hueprep: 2 objects pass", 1, fixtures},
      // Named: not told.
      {"--columns=" + psf_columns + " psf.csv 0.1", written_psf, "", 0, with({"var.dat"})},
      {"--columns=" + dr16q_columns + " dr16q.fits 0.1", tables_report("dr16q.fits"), "", 0,
       with({"var.dat"})},
      // Fixed-column text has no columns to tell.
      {"cat.txt 0.1", reference_run(near + far, "cat.txt", 0.1f).console, "", 0, with({"var.dat"})},
  });
  // A table that comes slowly: its header and 2,000 rows (more than the
  // first bytes the format is told by), then, 1.5 s later, 1,000 more. The
  // columns are told, and then the reading's progress (--progress, into a
  // file: plain lines).
  std::string slow_table = psf_columns + "\n";
  for (int k = 0; k < 1500; ++k) slow_table += near_row + "\n" + far_row + "\n";
  write_file(root_ / "slow.csv", slow_table);
  const std::string fifo = (root_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const run_result slow =
      run("", "(head -n 2001 ../slow.csv; sleep 1.5; tail -n +2002 ../slow.csv) > '" + fifo + "' &",
          "", "--progress '" + fifo + "' 0.1");
  EXPECT_EQ(slow.status, 0);
  const std::string told = "hueprep: " + fifo + ": reading columns " + psf_columns + "\n";
  EXPECT_EQ(slow.err.substr(0, told.size()), told);
  EXPECT_GT(slow.err.size(), told.size());  // the progress lines, after it
  EXPECT_EQ(slow.err.find("reading columns", told.size()), std::string::npos);
}

}  // namespace
}  // namespace run_options_test
