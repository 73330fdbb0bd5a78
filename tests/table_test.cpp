// End-to-end runs on tables -- CSV, TSV, ECSV and FITS, written by astropy
// from a fixed-column catalogue's values -- against the run on the
// catalogue itself; and the failures of tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace table_test {
namespace {

using namespace hueprep_test;

// The columns of the survey's naming conventions, as a run names them.
const std::string psf_columns =
    "psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,psfMag_i,psfMagErr_i,psfMag_z,"
    "psfMagErr_z";
// The u,err_u style of names, which short.csv uses. The order is fixed: a band's magnitude, then
// its error, from u to z, whatever order the table's own columns stand in.
const std::string short_columns = "u,err_u,g,err_g,r,err_r,i,err_i,z,err_z";
// For FITS tables the line told ends with the number of the HDU the columns were found in, so the
// suffix is part of the expected text. It is 2 here because an image extension comes before the
// table in dr16q.fits.
const std::string dr16q_columns =
    "PSFMAG[0],ERR_PSFMAG[0],PSFMAG[1],ERR_PSFMAG[1],PSFMAG[2],ERR_PSFMAG[2],PSFMAG[3],"
    "ERR_PSFMAG[3],PSFMAG[4],ERR_PSFMAG[4] of HDU 2";
// Differs from the dr16q names in the error columns, PSFMAGERR for ERR_PSFMAG, and in the HDU, as
// no image precedes this table.
const std::string double_columns =
    "PSFMAG[0],PSFMAGERR[0],PSFMAG[1],PSFMAGERR[1],PSFMAG[2],PSFMAGERR[2],PSFMAG[3],PSFMAGERR[3],"
    "PSFMAG[4],PSFMAGERR[4] of HDU 1";

// What a run on the table `name` tells of the `columns` a naming convention
// chose, before it reads the rows.
std::string told(const std::string& name, const std::string& columns) {
  // The tests compare standard error with this for equality, so the wording, the colon after the
  // name and the newline all count. For a catalogue on standard input the name is "-".
  return "hueprep: " + name + ": reading columns " + columns + "\n";
}

// Adds to the run fixture a comparison of many tables with one reference run. The tests work in
// the fixture's directory dir_, where the runs leave var.dat and the other outputs under the same
// names, so a result has to be read before the next run replaces it.
class Tables : public Run {
 protected:
  // Runs on the catalogue `name` and on each table, and checks that each
  // gives its report (but the name) and var.dat byte for byte, and tells
  // the columns it found by name (`err`, all of standard error).
  struct table_case {
    // `args` holds any options and then the catalogue's name; the maximum error is appended by the
    // caller. `input` is given to the run on standard input and `setup` is shell text for before
    // it, which ends in its own ';' or '&'. Both default to empty, so that most cases need three
    // strings.
    std::string what, args, err, input = "", setup = "";
  };
  // `name` is the fixed-column catalogue whose run is the reference. The tables in `cases` must
  // hold the same objects in the same order, or var.dat could not agree byte for byte.
  void expect_same_as(const std::string& name, const std::vector<table_case>& cases) {
    // An assertion that stops here: without a good reference run the comparisons below would mean
    // nothing.
    const run_result fixed = run("", "", "", name + " 0.1");
    ASSERT_EQ(fixed.status, 0);
    // Kept in memory before the loop, which removes the file and has it written again by the
    // tables' runs.
    const std::string var_dat = read_file(dir_ / "var.dat");
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      // Without this a run that wrote no var.dat would pass on the file the run before it left.
      fs::remove(dir_ / "var.dat");
      const run_result r = run(c.input, c.setup, "", c.args + " 0.1");
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, c.err);
      // The summary opens with these 16 characters, and the count read follows in a field 7 wide:
      // 3000 records give "   3000" at positions 16 to 22.
      EXPECT_EQ(r.out.substr(0, 16), "# hueprep: Read ");
      EXPECT_EQ(r.out.substr(16, 7), fixed.out.substr(16, 7));  // the count read
      // The catalogue's name stands between the count and ", selected ", and differs from run to
      // run. The comparison therefore resumes at ", selected " and goes on to the end of the
      // output.
      EXPECT_EQ(r.out.substr(r.out.find(", selected ")),
                fixed.out.substr(fixed.out.find(", selected ")));
      EXPECT_EQ(after_summary(r.out), after_summary(fixed.out));
      EXPECT_EQ(read_file(dir_ / "var.dat"), var_dat);
#if !defined(HUEPREP_SANITIZE)
      // The peak is in kilobytes, so the bound is 32 MB, for compressed and piped tables too.
      // Sanitizers take much memory of their own, which would hide what the run itself uses, so
      // the check is left out under them.
      EXPECT_LT(r.max_rss_kb, 32 * 1024);
#endif
    }
  }
};

TEST_F(Tables, SameValuesGiveTheFixedColumnResult) {
  make_tables(3000, 17);
  // The originals must stay beside the compressed copies, since the cases below read both; gzip
  // and xz delete their input unless told -k. The commands are joined with && so that one that
  // fails or is not installed fails the test here.
  ASSERT_EQ(shell("cd '" + dir_.string() +
                  "' && gzip -k casjobs.csv dr16q.fits && xz -k scalar.fits && "
                  "zstd -q astropy.ecsv && lz4 -q double.fits double.fits.lz4"),
            0);
  // Two kinds of case need care. Columns given with --columns are not told, so that case expects
  // an empty standard error; its lower-case names also show that case does not matter in matching.
  // The FIFO's writer runs in the background, because opening a FIFO to write waits for a reader,
  // and in the foreground it would wait for a run not yet started.
  expect_same_as(
      "cat.txt",
      {
          {"CasJobs CSV: shuffled and extra columns, quoted fields, CR LF", "casjobs.csv",
           told("casjobs.csv", psf_columns)},
          {"CSV with the short names", "short.csv", told("short.csv", short_columns)},
          {"TSV", "astropy.tsv", told("astropy.tsv", psf_columns)},
          {"ECSV", "astropy.ecsv", told("astropy.ecsv", psf_columns)},
          {"ECSV with commas", "comma.ecsv", told("comma.ecsv", psf_columns)},
          {"FITS, scalar E columns", "scalar.fits", told("scalar.fits", psf_columns + " of HDU 1")},
          {"FITS, 5E array columns after an image", "dr16q.fits",
           told("dr16q.fits", dr16q_columns)},
          {"FITS, D columns", "double.fits", told("double.fits", double_columns)},
          {"FITS, the extension named", "--hdu=2 dr16q.fits", told("dr16q.fits", dr16q_columns)},
          {"FITS, the columns named",
           "--columns=psfmag[0],err_psfmag[0],psfmag[1],"
           "err_psfmag[1],psfmag[2],err_psfmag[2],psfmag[3],err_psfmag[3],psfmag[4],"
           "err_psfmag[4] dr16q.fits",
           ""},
          {"CSV, gzip", "casjobs.csv.gz", told("casjobs.csv.gz", psf_columns)},
          {"FITS, gzip", "dr16q.fits.gz", told("dr16q.fits.gz", dr16q_columns)},
          {"FITS, xz", "scalar.fits.xz", told("scalar.fits.xz", psf_columns + " of HDU 1")},
          {"ECSV, zstd", "astropy.ecsv.zst", told("astropy.ecsv.zst", psf_columns)},
          {"FITS, lz4", "double.fits.lz4", told("double.fits.lz4", double_columns)},
          {"FITS, gzip, on a pipe", "-", told("-", dr16q_columns),
           read_file(dir_ / "dr16q.fits.gz")},
          {"CSV on a pipe", "-", told("-", psf_columns), read_file(dir_ / "casjobs.csv")},
          {"FITS from a FIFO", "fifo", told("fifo", psf_columns + " of HDU 1"), "",
           "mkfifo fifo; cat scalar.fits > fifo &"},
          {"CSV, the format named", "--format=csv casjobs.csv", told("casjobs.csv", psf_columns)},
          {"CSV, gzip, named as FITS: the name is no format", "csv.fits.gz",
           told("csv.fits.gz", psf_columns), "", "cp casjobs.csv.gz csv.fits.gz;"},
      });
}

// A missing value -- an empty field, null, NULL, NaN, an ECSV masked value,
// a FITS NaN or TNULL -- deselects its row as a magnitude of 99.99 does.
TEST_F(Tables, MissingValuesDeselectTheirRows) {
  make_tables(2000, 19);
  // The reference is missing.cat rather than cat.txt, as the rows with missing values must be
  // deselected in the reference as well. Standard error must hold the columns' line and no more,
  // so missing values bring no warning.
  expect_same_as("missing.cat", {
                                    {"CSV", "missing.csv", told("missing.csv", psf_columns)},
                                    {"ECSV", "missing.ecsv", told("missing.ecsv", psf_columns)},
                                    {"FITS, NaN and TNULL of a scaled J column", "missing.fits",
                                     told("missing.fits", psf_columns + " of HDU 1")},
                                });
}

// --ids: for each row of var.dat, its object's line (row) number and a
// table's identifier, the default one or the one named.
TEST_F(Tables, IdsMatchRowsBackToObjects) {
  make_tables(1500, 29);
  // A fixed-column catalogue has no identifiers, so its ids file gives the line numbers alone.
  // They serve below as the expected numbers for the tables, whose row numbers count from 1
  // without the header.
  const run_result fixed = run("", "", "", "--ids ids cat.txt 0.1");
  ASSERT_EQ(fixed.status, 0);
  std::vector<long> numbers;
  {
    std::istringstream in(read_file(dir_ / "ids"));
    for (std::string line; std::getline(in, line);) numbers.push_back(std::stol(line));
  }
  // As many as var.dat's rows, in ascending order.
  const std::string var_dat = read_file(dir_ / "var.dat");
  // Two lines of var.dat are not objects, so 502 newlines stand for 500 numbers.
  ASSERT_EQ(numbers.size(),
            static_cast<std::size_t>(std::count(var_dat.begin(), var_dat.end(), '\n') - 2));
  ASSERT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  // Builds the whole ids file a table should give. `id_of` takes the object's index from 0, one
  // less than its number: for number 3, obj_id is called with 2 and the line is "3
  // 1237650000000000002". An empty identifier leaves the number alone, with no space after it.
  auto expected = [&numbers](auto id_of) {
    std::string s;
    for (const long n : numbers) {
      const std::string id = id_of(n - 1);
      s += std::to_string(n) + (id.empty() ? "" : " " + id) + "\n";  // none when it is missing
    }
    return s;
  };
  const auto obj_id = [](long i) { return std::to_string(1237650000000000000L + i); };
  // J and 17 digits padded with zeros, as index 2 gives "J00000000000000002": 18 characters and
  // the NUL, well within the buffer.
  const auto sdss_name = [](long i) {
    char name[32];
    std::snprintf(name, sizeof name, "J%017ld", i);
    return std::string(name);
  };
  const auto thing_id = [](long i) { return std::to_string(i); };
  const auto name = [](long i) { return "J" + std::to_string(i); };
  // Missing where the index leaves 2 on division by 5, so numbers 3, 8, 13 and so on stand alone
  // in the ids file.
  const auto nulled = [](long i) { return i % 5 == 2 ? "" : std::to_string(i); };
  // Missing at indices 1, 8, 15 and so on; elsewhere a half is added, index 3 giving "3.5", so
  // that an identifier cut to an integer would be noticed.
  const auto real = [](long i) { return i % 7 == 1 ? "" : std::to_string(i) + ".5"; };
  // The value after the column's scaling is applied: index 3 must give 106, not the integer stored
  // in the file.
  const auto scaled = [](long i) { return std::to_string(2 * i + 100); };
  const auto none = [](long) { return std::string(); };
  struct Case {
    std::string args, ids;
  } cases[] = {
      {"casjobs.csv", expected(obj_id)},
      {"astropy.ecsv", expected(obj_id)},
      {"scalar.fits", expected(obj_id)},
      {"dr16q.fits", expected(sdss_name)},
      {"--id-column=thing_id dr16q.fits", expected(thing_id)},
      {"--id-column=name ids.fits", expected(name)},  // up to the NUL
      {"--id-column=nulled ids.fits", expected(nulled)},
      {"--id-column=real ids.fits", expected(real)},
      {"--id-column=scaled ids.fits", expected(scaled)},
      // Neither text nor numbers: no identifier.
      {"--id-column=flag ids.fits", expected(none)},
      {"--id-column=bits ids.fits", expected(none)},
      {"--id-column=complex ids.fits", expected(none)},
      {"--id-column=list ids.fits", expected(none)},
  };
  // The numbers and var.dat of the fixed-column run hold for these tables too, because they
  // describe the same objects; only the identifiers change with the table and the column. Without
  // --id-column a default is found, which for dr16q.fits is the name and not thing_id.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const run_result r = run("", "", "", "--ids ids " + c.args + " 0.1");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir_ / "ids"), c.ids);
    EXPECT_EQ(read_file(dir_ / "var.dat"), var_dat);
  }
  // An identifier column that is not there fails before anything is
  // replaced; one asked of a catalogue that is no table is a usage error.
  write_file(dir_ / "ids", "previous\n");
  // The two statuses tell the failures apart: 1 when the table was read and lacks the column, 2
  // when the option makes no sense for the catalogue given.
  for (const auto& [args, status] : {std::pair<std::string, int>{"--id-column=nope casjobs.csv", 1},
                                     std::pair<std::string, int>{"--id-column=objID cat.txt", 2}}) {
    SCOPED_TRACE(args);
    const run_result r = run("", "", "", "--ids ids " + args + " 0.1");
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(read_file(dir_ / "ids"), "previous\n");
  }
}

// --pca, --components and --plot work on the tables as on the catalogue of
// their values: the same report, the same components, the same picture.
TEST_F(Tables, AnalysisIsTheSameOnEveryFormat) {
  make_tables(1000, 31);
  // The trailing space lets a catalogue's name be appended directly.
  const std::string options = "--pca --components comp --plot plot.svg ";
  const run_result fixed = run("", "", "", options + "cat.txt 0.1");
  ASSERT_EQ(fixed.status, 0);
  const std::string components = read_file(dir_ / "comp");
  // Guards the comparison below, which two empty files would pass.
  ASSERT_FALSE(components.empty());
  // The picture, but its text (the title names the catalogue): the paths
  // and images drawn after the glyphs' definitions.
  auto drawing = [](const std::string& svg) {
    std::string shapes;
    // Each turn takes the nearer of the next path and the next image. npos is the largest size, so
    // the minimum picks the one that exists when the other is absent, and is npos only when
    // neither is left. The tag is copied through its '>', and the search goes on from there:
    // "<path d='a'/><use/><image/>" gives "<path d='a'/><image/>".
    for (std::size_t at = svg.find("</defs>"); at != std::string::npos;) {
      const std::size_t path = svg.find("<path", at), image = svg.find("<image", at);
      at = std::min(path, image);
      if (at == std::string::npos) break;
      const std::size_t end = svg.find('>', at);
      shapes.append(svg, at, end - at + 1);
      at = end;
    }
    return shapes;
  };
  const std::string plot = drawing(read_file(dir_ / "plot.svg"));
  // With no "</defs>" the drawing comes out empty, and an empty picture would equal another; the
  // size makes sure there is something to compare.
  ASSERT_GT(plot.size(), 1000u);
  // These runs write comp and plot.svg over the reference's, which were read into strings above.
  for (const std::string table : {"casjobs.csv", "astropy.ecsv", "dr16q.fits"}) {
    SCOPED_TRACE(table);
    const run_result r = run("", "", "", options + table + " 0.1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(after_summary(r.out), after_summary(fixed.out));
    EXPECT_EQ(read_file(dir_ / "comp"), components);
    EXPECT_EQ(drawing(read_file(dir_ / "plot.svg")), plot);
  }
}

// Ends every line with a newline, the last included. An empty string among the rows makes a blank
// line, and no rows leave the header alone; the cases below use both.
std::string csv(const std::string& header, const std::vector<std::string>& rows) {
  std::string s = header + "\n";
  for (const auto& r : rows) s += r + "\n";
  return s;
}

const std::string psf_header =
    "psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,psfMag_i,psfMagErr_i,psfMag_z,"
    "psfMagErr_z";
// Ten values in the order of psf_header. The errors of .03 are below the maximum of 0.1 the runs
// are given, so the row counts as read and as selected.
const std::string good_row = "20.0,.03,19.0,.03,18.5,.03,18.3,.03,18.2,.03";

// What tables do wrong: each row gives the catalogue, the arguments, the
// exit status, all of standard output and of standard error; the previous
// var.dat stays unless the run succeeds.
TEST_F(Tables, Failures) {
  make_tables(300, 23);
  const std::string scalar = read_file(dir_ / "scalar.fits");
  // The table's data start after the block of its header's END card; each
  // row holds objID (K), ten E columns and ra (D): 56 bytes.
  const std::size_t end_card = scalar.find("END" + std::string(77, ' '), 2880);
  // FITS headers fill whole blocks of 2880 bytes. An END card at 5040 lies in block 1, so the rows
  // start at 2 * 2880 = 5760. The case cut short keeps 20 rows of 56 bytes and 30 bytes more, and
  // so ends inside row 21.
  const std::size_t rows_start = (end_card / 2880 + 1) * 2880;
  // A FITS file with the value of the table's `keyword` set to `value`.
  const auto with_value = [](std::string file, const std::string& keyword,
                             const std::string& value) {
    std::string card = keyword;
    card.resize(8, ' ');
    // A card is the keyword padded to 8 characters, "= ", and the value set to the right in the
    // next 20. Exactly 20 characters are replaced, "-1" with 18 blanks before it, so the file
    // keeps its length and its blocks stay aligned. The value may have 20 characters at most, and
    // the keyword must be in the table's header.
    file.replace(file.find(card + "= ", 2880) + 10, 20,
                 std::string(20 - value.size(), ' ') + value);
    return file;
  };
  // u is hundredths in a J column of missing.fits, TSCAL1 0.01, TNULL1 -999.
  const std::string missing = read_file(dir_ / "missing.fits");
  // For the cases where two good rows are left: those before the bad row when reading stops there,
  // those around it when it is skipped, or both rows when nothing is wrong.
  const std::string summary_2 = "# hueprep: Read       2 records from t, selected       2.\n";
  // `out_start` is the whole of standard output when the run fails and only its beginning when it
  // succeeds, as the report follows. Where a failing case has told() in `err`, the columns had
  // been chosen and the failure came in what followed; the others fail before that line. Row
  // numbers in the messages leave out the header, so "row 3" is the fourth line of a plain CSV.
  struct Case {
    std::string what, table, args;
    int status;
    std::string out_start, err;
  } cases[] = {
      {"a column named but absent", csv(psf_header, {good_row}),
       "--columns=psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,psfMag_i,"
       "psfMagErr_i,psfMag_z,psfMagErr_q",
       1, " # hueprep: Error reading file t.\n",
       "hueprep: t: no column psfMagErr_q in the table; it has psfMag_u, psfMagErr_u, psfMag_g, "
       "psfMagErr_g, psfMag_r, psfMagErr_r, psfMag_i, psfMagErr_i, psfMag_z, psfMagErr_z\n"},
      {"two conventions at once",
       csv(psf_header + ",u,err_u,g,err_g,r,err_r,i,err_i,z,err_z", {good_row + "," + good_row}),
       "", 2, "",
       "hueprep: t: magnitudes under several names hueprep knows; choose with one of\n"
       "  --columns=psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,psfMag_i,"
       "psfMagErr_i,psfMag_z,psfMagErr_z\n"
       "  --columns=u,err_u,g,err_g,r,err_r,i,err_i,z,err_z\n"
       "Try 'hueprep --help' for more information.\n"},
      {"no convention, CSV named", csv("a,b,c,d,e,f,g,h,i,j", {"1,2,3,4,5,6,7,8,9,10"}),
       "--format=csv", 2, "",
       "hueprep: t: no u, g, r, i, z magnitudes with errors under the names hueprep knows "
       "(psfMag_u and psfMagErr_u ..., PSFMAG[0..4] and ERR_PSFMAG[0..4] or PSFMAGERR[0..4], u "
       "and err_u ..., u_psfMag and u_psfMagErr ...), nor fluxes with theirs (PSFFLUX[0..4] and "
       "PSFFLUX_IVAR[0..4], u_psfFlux and u_psfFluxErr ...); the table has a, b, c, d, e, f, g, "
       "h, i, j; name them with --columns=U,ERR_U,G,ERR_G,R,ERR_R,I,ERR_I,Z,ERR_Z (fluxes with "
       "--fluxes=UNIT too)\nTry 'hueprep --help' for more information.\n"},
      {"a row with a field too few, --on-bad-line=stop",
       csv(psf_header, {good_row, good_row, "20,.03", good_row}), "--on-bad-line=stop", 0,
       summary_2,
       told("t", psf_columns) +
           "hueprep: warning: reading stopped at row 3 of t: 2 fields where the header has 10; the "
           "rest of the file was not read\n"},
      {"a row with a field too few, --on-bad-line=fail",
       csv(psf_header, {good_row, good_row, "20,.03", good_row}), "--on-bad-line=fail", 1,
       " # hueprep: Error reading file t.\n",
       told("t", psf_columns) + "hueprep: t: row 3: 2 fields where the header has 10\n"},
      {"a repeated header, --on-bad-line=skip", csv(psf_header, {good_row, psf_header, good_row}),
       "--on-bad-line=skip", 0, summary_2,
       told("t", psf_columns) +
           "hueprep: warning: skipped 1 row of t that could not be read, the first at row 2: "
           "psfMag_u is no number: 'psfMag_u'\n"},
      {"an ECSV list of more values than its column declares",
       "# %ECSV 1.0\n# ---\n# datatype:\n"
       "# - {name: PSFMAG, datatype: string, subtype: 'float64[5]'}\n"
       "# - {name: ERR_PSFMAG, datatype: string, subtype: 'float64[5]'}\n"
       "PSFMAG ERR_PSFMAG\n[20,19,18.5,18.3,18.2] [.03,.03,.03,.03,.03]\n"
       "[20,19,18.5,18.3,18.2,17] [.03,.03,.03,.03,.03]\n",
       "--on-bad-line=fail", 1, " # hueprep: Error reading file t.\n",
       told("t",
            "PSFMAG[0],ERR_PSFMAG[0],PSFMAG[1],ERR_PSFMAG[1],PSFMAG[2],ERR_PSFMAG[2],"
            "PSFMAG[3],ERR_PSFMAG[3],PSFMAG[4],ERR_PSFMAG[4]") +
           "hueprep: t: row 2: PSFMAG holds no list of 5 values\n"},
      {"a header only", csv(psf_header, {}), "", 0,
       "# hueprep: Read       0 records from t, selected       0.\n",
       told("t", psf_columns) + "hueprep: warning: no object was selected (maximum error 0.1)\n"},
      {"a quote that never ends, after a blank field, --on-bad-line=fail",
       csv(psf_header, {good_row, good_row, " ,\"", "  "}), "--on-bad-line=fail", 1,
       " # hueprep: Error reading file t.\n",
       told("t", psf_columns) + "hueprep: t: row 3: a quoted field that does not end\n"},
      {"a blank line at the end, and a quoted field across lines",
       csv(psf_header + ",note", {good_row + ",\"two\nlines\"", good_row + ",x", ""}), "", 0,
       summary_2, told("t", psf_columns)},
      {"FITS cut short in its rows", scalar.substr(0, rows_start + 20 * 56 + 30), "", 1,
       " # hueprep: Error reading file t.\n",
       told("t", psf_columns + " of HDU 1") +
           "hueprep: t: the FITS file ends in row 21 of HDU 1\n"},
      {"FITS whose table has a row count below 0", with_value(scalar, "NAXIS2", "-1"), "", 1,
       " # hueprep: Error reading file t.\n",
       "hueprep: t: a binary table without TFIELDS, NAXIS1 or NAXIS2 (HDU 1)\n"},
      {"FITS whose scaling of u cannot be read", with_value(missing, "TSCAL1", "0.0.01"), "", 1,
       " # hueprep: Error reading file t.\n",
       told("t", psf_columns + " of HDU 1") +
           "hueprep: t: column psfMag_u has a TSCAL1 that is no number (HDU 1)\n"},
      {"FITS whose null of u is no integer", with_value(missing, "TNULL1", "-999.5"), "", 1,
       " # hueprep: Error reading file t.\n",
       told("t", psf_columns + " of HDU 1") +
           "hueprep: t: column psfMag_u has a TNULL1 that is no integer (HDU 1)\n"},
      {"FITS read as fixed-column text", scalar, "--format=fixed", 1,
       " # hueprep: Error reading file t.\n",
       "hueprep: t: FITS file: not a text catalogue; read it with --format=fits\n"},
      {"a CSV table read as FITS", csv(psf_header, {good_row}), "--format=fits", 1,
       " # hueprep: Error reading file t.\n",
       "hueprep: t: not a FITS file: its first card is not SIMPLE\n"},
      {"FITS without the extension named", scalar, "--hdu=2", 1,
       " # hueprep: Error reading file t.\n", "hueprep: t: the FITS file has no HDU 2\n"},
      {"FITS, the extension named is an image", read_file(dir_ / "dr16q.fits"), "--hdu=1", 1,
       " # hueprep: Error reading file t.\n",
       "hueprep: t: HDU 1 of the FITS file is no binary table\n"},
  };
  // The catalogue is named t, without an extension, so its format can come only from its contents
  // or from --format.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir_ / "t", c.table);
    // Written again for each case, since a run that succeeds replaces it.
    write_file(dir_ / "var.dat", "previous\n");
    const run_result r = run("", "", "", c.args + " t 0.1");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(0, c.out_start.size()), c.out_start);
    // A run that fails may print its error line and nothing after it, and must leave the earlier
    // var.dat as it was. The runs that succeed are held to their status, summary and messages.
    if (c.status != 0) {
      EXPECT_EQ(r.out, c.out_start);
      EXPECT_EQ(read_file(dir_ / "var.dat"), "previous\n");
    }
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace table_test
