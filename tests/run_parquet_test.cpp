// End-to-end runs on Parquet files and HATS catalogues, written by DuckDB's
// own SQL from the CSV tables make_tables.py writes, against the run on the
// CSV table itself; and the Parquet files and HATS directories refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run_fixture.h"

namespace run_parquet_test {
namespace {

using namespace hueprep_test;

// Magnitude and error alternate, band by band in the order u, g, r, i, z. The string serves both
// as the list a run is expected to tell and as the argument of --columns, so it must hold no
// spaces.
const std::string psf_columns =
    "psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,psfMag_i,psfMagErr_i,psfMag_z,"
    "psfMagErr_z";
// The index counts from 0, so PSFMAG[0] is u and PSFMAG[4] is z, the order in which bands_list()
// puts the bands.
const std::string list_columns =
    "PSFMAG[0],ERR_PSFMAG[0],PSFMAG[1],ERR_PSFMAG[1],PSFMAG[2],ERR_PSFMAG[2],PSFMAG[3],"
    "ERR_PSFMAG[3],PSFMAG[4],ERR_PSFMAG[4]";
const std::string rubin_columns =
    "u_psfMag,u_psfMagErr,g_psfMag,g_psfMagErr,r_psfMag,r_psfMagErr,i_psfMag,i_psfMagErr,z_psfMag,"
    "z_psfMagErr";

// The whole line, newline included. Tests compare standard error in full, so where an error
// follows the reading of the columns its text is appended to this one.
std::string told(const std::string& name, const std::string& columns) {
  return "hueprep: " + name + ": reading columns " + columns + "\n";
}

// `text` as one word of shell text.
std::string shell_quoted(const std::string& text) {
  // Nothing is special to the shell within single quotes but the quote that ends them. Each quote
  // in the text therefore closes the word, adds an escaped quote and opens the word again: it's
  // becomes 'it'\''s'.
  std::string q = "'";
  for (const char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The ten columns of casjobs.csv, read by DuckDB as `type` (FLOAT, DOUBLE).
std::string casjobs(const std::string& type) {
  // Gives 'psfMag_u':'FLOAT','psfMagErr_u':'FLOAT' and so on, the comma left out before the first
  // entry. Columns not named here, such as objID, keep the type DuckDB detects.
  std::string types;
  // A std::string, as a loop over the literal itself would also visit its terminating null
  // character and make a sixth band of it.
  for (const char band : std::string("ugriz"))
    for (const std::string name : {"psfMag_", "psfMagErr_"})
      types += std::string(types.empty() ? "" : ",") + "'" + name + band + "':'" + type + "'";
  return "read_csv('casjobs.csv', skip=1, header=true, types={" + types + "})";
}

// The five bands of a column as a list: [psfMag_u, psfMag_g, ...].
std::string bands_list(const std::string& prefix) {
  // The place in the list is what tells one band from another once the names are gone, so this
  // order must stay that of list_columns.
  std::string list;
  for (const char band : std::string("ugriz"))
    list += std::string(list.empty() ? "[" : ", ") + prefix + band;
  return list + "]";
}

// Each test starts from fresh CSV tables, has DuckDB copy them into the Parquet form it is about,
// and holds hueprep's run on that copy against a run on the CSV table, or against the exact text
// of a refusal.
class Parquet : public Run {
 protected:
  void SetUp() override {
    // The base set-up comes first, as the probe below already works in dir_ and root_.
    Run::SetUp();
    // A statement that needs no table tells a library that cannot be loaded, which skips the test,
    // from a DuckDB that fails, which is an error. After either of them GoogleTest does not run
    // the test's body.
    const int status = sql({"SELECT 1"});
    if (status == 77) GTEST_SKIP() << "DuckDB is not installed: " << read_file(root_ / "sql.err");
    ASSERT_EQ(status, 0) << read_file(root_ / "sql.err");
    // The 3000 is the number of rows of casjobs.csv that write_hats() shares out among its
    // partitions: change both together.
    make_tables(3000, 23);
  }

  // Runs SQL statements with DuckDB in the working directory: 0 when all
  // ran, 77 when the library cannot be loaded.
  int sql(const std::vector<std::string>& statements) {
    // Each statement becomes one argument of the program. The quoting matters because the SQL is
    // itself full of single quotes.
    std::string args;
    for (const std::string& s : statements) args += " " + shell_quoted(s);
    // The messages go to root_, the parent of the working directory, so that they add no file
    // beside the tables. Each call overwrites those of the one before.
    const int status = shell(command_in(dir_, "", "'" + duckdb_sql_bin + "'" + args,
                                        "2> '" + (root_ / "sql.err").string() + "'"));
    // A program ended by a signal gives -1, which is neither the 0 of success nor the 77 that
    // skips the tests.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // A copy of `sql`'s query's rows as the Parquet file `path`, with `options`.
  void write_parquet(const std::string& query, const std::string& path,
                     const std::string& options = "") {
    // `options` continues the list after FORMAT parquet, so it must begin with a comma: ",
    // COMPRESSION zstd" gives (FORMAT parquet, COMPRESSION zstd). A relative path is taken from
    // dir_. A failed assertion leaves this function alone: the calling test goes on, and its runs
    // then fail too.
    ASSERT_EQ(sql({"COPY (" + query + ") TO '" + path + "' (FORMAT parquet" + options + ")"}), 0)
        << read_file(root_ / "sql.err");
  }

  // `what` labels a failure, `args` is the command line after the options common to the cases,
  // `name` is what the report calls the catalogue, and `err` is the whole of standard error.
  struct table_case {
    std::string what, args, name, err;
  };

  // Runs on the CSV table `csv` and on each case, with --ids, on one thread
  // and on two, and checks that each gives the CSV run's report (but the
  // name), var.dat and --ids file byte for byte, and tells its columns.
  void expect_same_as(const std::string& csv, const std::vector<table_case>& cases) {
    // The reference is made once, on one thread, so the runs on two threads also show that the
    // result does not depend on their number.
    const run_result expected = run("", "", "", "--threads=1 --ids=ids.txt " + csv + " 0.1");
    ASSERT_EQ(expected.status, 0) << expected.err;
    const std::string var_dat = read_file(dir_ / "var.dat");
    const std::string ids = read_file(dir_ / "ids.txt");
    // Were no object selected, the comparison of the identifiers below would hold without showing
    // anything.
    ASSERT_NE(ids, "");
    for (const auto& c : cases) {
      // The case's own arguments come after this option, so a --threads among them comes later on
      // the command line.
      for (const char* threads : {"--threads=1", "--threads=2"}) {
        SCOPED_TRACE(c.what + ", " + threads);
        // The outputs of the run before are equal to those expected here. Left in place, they
        // would let a run that wrote nothing pass.
        fs::remove(dir_ / "var.dat");
        fs::remove(dir_ / "ids.txt");
        const run_result r = run("", "", "", std::string(threads) + " --ids=ids.txt " + c.args);
        std::string out = expected.out;
        // The first mention of the table's name is the one replaced. The report must hold it:
        // otherwise find() gives npos and replace() throws.
        out.replace(out.find(csv), csv.size(), c.name);
        EXPECT_EQ(r.status, 0) << r.err;
        // Compared in full, so a warning that the case does not expect fails it as well.
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, out);
        EXPECT_EQ(read_file(dir_ / "var.dat"), var_dat);
        EXPECT_EQ(read_file(dir_ / "ids.txt"), ids);
      }
    }
  }

  // A HATS catalogue of casjobs.csv's rows in `dir`, in four partitions at
  // two orders whose numeric order is not their names' order.
  void write_hats(const std::string& dir) {
    // The rows are numbered to be cut into ranges, then EXCLUDE drops the number, so that a
    // partition has the columns of the table and no more. The text stops at BETWEEN, and the loop
    // adds the bounds.
    const std::string rows =
        "SELECT * EXCLUDE (n) FROM (SELECT *, row_number() OVER () AS n FROM " + casjobs("FLOAT") +
        ") WHERE n BETWEEN ";
    // The ranges follow on without gap or overlap, so reading by order and then by pixel gives
    // back rows 1 to 3000 as in the CSV table. By name, Npix=100 would come before Npix=5, and
    // rows 2101 to 3000 before 1501 to 2100, which the comparison of the outputs would show.
    const struct {
      int order, pixel, first, last;
    } partitions[] = {{1, 3, 1, 700}, {1, 40, 701, 1500}, {2, 5, 1501, 2100}, {2, 100, 2101, 3000}};
    for (const auto& p : partitions) {
      const fs::path folder =
          dir_ / dir / "dataset" / ("Norder=" + std::to_string(p.order)) / "Dir=0";
      // COPY to a single file does not create the folders on its path.
      fs::create_directories(folder);
      write_parquet(
          rows + std::to_string(p.first) + " AND " + std::to_string(p.last) + " ORDER BY n",
          (folder / ("Npix=" + std::to_string(p.pixel) + ".parquet")).string());
    }
    // The count is the sum of the four ranges: 700 + 800 + 600 + 900 = 3000.
    write_file(dir_ / dir / "properties", "obs_collection=casjobs\nhats_nrows=3000\n");
    // This must list the same four partitions as the array above, as a partition listed here and
    // absent from dataset/ is refused.
    write_file(dir_ / dir / "partition_info.csv", "Norder,Npix\n1,3\n1,40\n2,5\n2,100\n");
    // These bytes are no Parquet file, so a run that took this one for a partition would fail.
    write_file(dir_ / dir / "dataset" / "_metadata", "not read");
  }
};

// One table is stored in several types, compressions and layouts. The outputs must be equal to the
// last byte, so the values have to come out of each as they do from the CSV text.
TEST_F(Parquet, SameValuesGiveTheCsvResult) {
  write_parquet("SELECT * FROM " + casjobs("FLOAT"), "float.parquet",
                ", COMPRESSION snappy, ROW_GROUP_SIZE 1000");
  write_parquet("SELECT * FROM " + casjobs("DOUBLE"), "double.parquet", ", COMPRESSION zstd");
  // The identifier is text here, and the two lists differ in type, FLOAT magnitudes beside DOUBLE
  // errors, so one file tests both.
  write_parquet("SELECT CAST(objID AS VARCHAR) AS objID, " + bands_list("psfMag_") +
                    " AS PSFMAG, CAST(" + bands_list("psfMagErr_") +
                    " AS DOUBLE[]) AS ERR_PSFMAG FROM " + casjobs("FLOAT"),
                "list.parquet", ", COMPRESSION zstd, ROW_GROUP_SIZE 700");
  // The identifier is renamed too, so the case that reads this file names it with --id-column.
  std::string rubin = "SELECT objID AS objectId";
  for (const char band : std::string("ugriz"))
    rubin += std::string(", psfMag_") + band + " AS " + band + "_psfMag, psfMagErr_" + band +
             " AS " + band + "_psfMagErr";
  write_parquet(rubin + " FROM " + casjobs("FLOAT"), "rubin.parquet");
  // DuckDB ignores case in column names, so this column, 0 in each row, bears the name of the row
  // number its Parquet reader offers, file_row_number. Rows picked for a part by this column
  // instead of by their true number would be the wrong ones.
  write_parquet("SELECT *, 0 AS File_Row_Number FROM " + casjobs("FLOAT"), "numbered.parquet",
                ", ROW_GROUP_SIZE 1000");
  // Of the 38 digits 30 stand after the point, which leaves 8 before it.
  write_parquet("SELECT * FROM " + casjobs("DECIMAL(38,30)"), "decimal.parquet");
  // In the last case the columns are named on the command line, so none are told and standard
  // error must be empty.
  expect_same_as(
      "casjobs.csv",
      {
          {"FLOAT columns, snappy, row groups of 1000 rows", "float.parquet 0.1", "float.parquet",
           told("float.parquet", psf_columns)},
          {"DOUBLE columns, zstd", "double.parquet 0.1", "double.parquet",
           told("double.parquet", psf_columns)},
          {"DECIMAL columns", "decimal.parquet 0.1", "decimal.parquet",
           told("decimal.parquet", psf_columns)},
          {"list columns, a text identifier", "list.parquet 0.1", "list.parquet",
           told("list.parquet", list_columns)},
          {"Rubin's names, the identifier named", "--id-column=objectId rubin.parquet 0.1",
           "rubin.parquet", told("rubin.parquet", rubin_columns)},
          {"parts of a few row groups each, and parts of none",
           "--part-size=20000 float.parquet 0.1", "float.parquet",
           told("float.parquet", psf_columns)},
          {"parts of list columns", "--part-size=9000 list.parquet 0.1", "list.parquet",
           told("list.parquet", list_columns)},
          {"parts of a file with a column named as DuckDB's row numbers",
           "--part-size=20000 numbered.parquet 0.1", "numbered.parquet",
           told("numbered.parquet", psf_columns)},
          // DuckDB's queries at once share its memory, which must be enough.
          {"64 parts at once", "--threads=64 --part-size=100 float.parquet 0.1", "float.parquet",
           told("float.parquet", psf_columns)},
          {"the format named, the columns named",
           "--format=parquet --columns=" + psf_columns + " float.parquet 0.1", "float.parquet", ""},
      });
}

// A row with a missing value must be left out just as it is from the CSV table. The --ids files,
// equal byte for byte, show that the same rows are kept, not merely as many.
TEST_F(Parquet, NullsAndNansDeselectTheirRows) {
  // missing.csv marks a missing value as "", null, NULL, NaN or nan: the
  // first three are NULL, the others NaN, in the Parquet file.
  write_parquet("SELECT * FROM read_csv('missing.csv', header=true, nullstr=['', 'null', 'NULL'])",
                "missing.parquet");
  write_parquet(
      "SELECT * FROM read_csv('missing.csv', header=true, nullstr=['', 'null', 'NULL'], "
      "auto_type_candidates=['FLOAT'])",
      "missing_float.parquet");
  // Lists, a missing z magnitude left out of its row's list: an element
  // past the list's end is missing too.
  write_parquet(
      "SELECT CASE WHEN psfMag_z IS NULL THEN [psfMag_u, psfMag_g, psfMag_r, psfMag_i] ELSE " +
          bands_list("psfMag_") + " END AS PSFMAG, " + bands_list("psfMagErr_") +
          " AS PSFMAGERR FROM read_csv('missing.csv', header=true, nullstr=['', 'null', 'NULL'])",
      "missing_list.parquet");
  // The errors are under PSFMAGERR here, the other name hueprep knows for them, so list_columns
  // does not fit.
  const std::string list_err_columns =
      "PSFMAG[0],PSFMAGERR[0],PSFMAG[1],PSFMAGERR[1],PSFMAG[2],PSFMAGERR[2],PSFMAG[3],"
      "PSFMAGERR[3],PSFMAG[4],PSFMAGERR[4]";
  expect_same_as("missing.csv",
                 {{"lists, some short", "missing_list.parquet 0.1", "missing_list.parquet",
                   told("missing_list.parquet", list_err_columns)},
                  {"DOUBLE columns", "missing.parquet 0.1", "missing.parquet",
                   told("missing.parquet", psf_columns)},
                  {"FLOAT columns", "missing_float.parquet 0.1", "missing_float.parquet",
                   told("missing_float.parquet", psf_columns)}});
  // The first row's list short, the others whole: the column holds five
  // values all the same.
  ASSERT_EQ(sql({"COPY (SELECT * REPLACE (CASE WHEN n = 1 THEN NULL ELSE psfMag_z END AS "
                 "psfMag_z) FROM (SELECT *, row_number() OVER () AS n FROM read_csv("
                 "'missing.csv', header=true, nullstr=['', 'null', 'NULL'])) ORDER BY n) TO "
                 "'first_short.csv' (HEADER)"}),
            0)
      << read_file(root_ / "sql.err");
  // The first list has four elements, so its PSFMAG[4] is past the end. A reader that judged the
  // length by the first row would find no z magnitude, yet the run must still tell all ten
  // columns.
  write_parquet(
      "SELECT CASE WHEN psfMag_z IS NULL THEN [psfMag_u, psfMag_g, psfMag_r, psfMag_i] ELSE " +
          bands_list("psfMag_") + " END AS PSFMAG, " + bands_list("psfMagErr_") +
          " AS PSFMAGERR FROM read_csv('first_short.csv', header=true)",
      "first_short.parquet", ", ROW_GROUP_SIZE 2048");
  // The second case reads the same file in parts, where the short list is met by one part and not
  // by the others.
  expect_same_as("first_short.csv",
                 {{"lists, the first short", "first_short.parquet 0.1", "first_short.parquet",
                   told("first_short.parquet", list_err_columns)},
                  {"lists, the first short, in parts", "--part-size=4096 first_short.parquet 0.1",
                   "first_short.parquet", told("first_short.parquet", list_err_columns)}});
}

TEST_F(Parquet, IdentifiersOfEveryTypeAreWritten) {
  // The first object of casjobs.csv, selected at a maximum error of 100,
  // beside an identifier of each type (`copies` of it, numbered by `copy`).
  const struct {
    // `identifier` is an SQL expression that may use objID and copy, and `ids` is the whole --ids
    // file expected: the number of the row, then a space and the identifier, or the number alone
    // where it is NULL. Ten times objID, 12376500000000000000, is above the largest signed 64-bit
    // integer, 9223372036854775807. The bytes 00 FF 37 are \x00\xFF7 to DuckDB, and the file has
    // each of those backslashes doubled.
    std::string what, identifier, ids;
    int copies = 1;
  } cases[] = {
      {"text", "'NGC ' || objID", "1 NGC 1237650000000000000\n"},
      {"an integer", "objID", "1 1237650000000000000\n"},
      {"an unsigned integer", "CAST(objID AS UBIGINT) * 10", "1 12376500000000000000\n"},
      {"a UUID", "UUID '4ac7a9e6-1f6a-4d3c-9f0b-9e1c2d3e4f50'",
       "1 4ac7a9e6-1f6a-4d3c-9f0b-9e1c2d3e4f50\n"},
      {"bytes of UTF-8 text", "encode('\u00e9' || objID)", "1 \u00e91237650000000000000\n"},
      {"bytes of no text, DuckDB's escapes of them", "'\\x00\\xFF7'::BLOB", "1 \\\\x00\\\\xFF7\n"},
      {"no identifier", "CAST(NULL AS BLOB)", "1\n"},
      {"bytes of no text above a row without them", "CASE WHEN copy = 0 THEN unhex('00FF37') END",
       "1 \\\\x00\\\\xFF7\n2\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The one row is joined with range(copies), which numbers its copies from 0, and the
    // expression takes the place of the table's objID. With 2 copies, the CASE without ELSE gives
    // bytes to copy 0 and NULL to copy 1, whence the last line "2".
    write_parquet("SELECT " + c.identifier +
                      " AS objID, * EXCLUDE (objID, copy) FROM (SELECT * FROM " + casjobs("FLOAT") +
                      " LIMIT 1), range(" + std::to_string(c.copies) +
                      ") AS copies(copy) ORDER BY copy",
                  "id.parquet");
    const run_result r = run("", "", "", "--ids=ids.txt id.parquet 100");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir_ / "ids.txt"), c.ids);
  }
}

TEST_F(Parquet, HatsCatalogueIsOneCatalogueInPartitionOrder) {
  // The catalogue lies one level down, so that it can be given by its own path or by that of the
  // collection around it.
  write_hats("collection/casjobs");
  // A margin cache beside the catalogue holds some of its rows again: read,
  // they would be counted twice.
  fs::create_directories(dir_ / "collection/margin/dataset/Norder=1/Dir=0");
  // It has the layout of a real partition, so its path does not set it apart. With these 500 rows
  // the report would count 3500 records, not 3000.
  write_parquet("SELECT * FROM " + casjobs("FLOAT") + " LIMIT 500",
                "collection/margin/dataset/Norder=1/Dir=0/Npix=3.parquet");
  write_file(dir_ / "collection/margin/properties", "hats_catalog_type=margin\n");
  // The primary table is named relative to the collection's own directory.
  write_file(dir_ / "collection/collection.properties",
             "obs_collection=casjobs\nhats_primary_table_url=casjobs\nall_margins=margin\n");
  write_file(dir_ / "list", "collection/casjobs\n");
  // The report names the catalogue as it was given: the collection by its own name, and the listed
  // one by its line in the list, not by the list.
  expect_same_as("casjobs.csv", {{"the catalogue", "collection/casjobs 0.1", "collection/casjobs",
                                  told("collection/casjobs", psf_columns)},
                                 {"the collection", "collection 0.1", "collection",
                                  told("collection", psf_columns)},
                                 {"the catalogue listed", "--files-from=list 0.1",
                                  "collection/casjobs", told("collection/casjobs", psf_columns)}});
}

// The wrong footer length is written 8 bytes before the end, where a Parquet file holds a 4-byte
// little-endian length followed by PAR1. The bytes FF FF FF 7F make it 2147483647, far more than
// the file has, while the closing PAR1 stays whole, so the check for a file cut short is passed.
TEST_F(Parquet, Refusals) {
  // No compression is named, so DuckDB uses its default, Snappy, which the reason expected for the
  // damaged page mentions.
  write_parquet("SELECT * FROM " + casjobs("FLOAT"), "float.parquet");
  write_parquet("SELECT objID, ra FROM " + casjobs("FLOAT"), "no_columns.parquet");
  // The cases share this directory, and the loop does not restore it. The one that cuts Npix=5
  // short leaves it so: a case that needs hats whole must come before it. The next case copies the
  // damaged catalogue and still expects the missing Npix=100 to be reported, so the list is
  // checked before that footer.
  write_hats("hats");
  const std::string stream_refusal =
      "Parquet file on a pipe or compressed: not read; a Parquet file is read from its end, so "
      "give the file itself, not compressed";
  // `setup` is shell text put ahead of the command, so it ends with ; or, where a writer must wait
  // on a FIFO, with &. Where `err` begins with told(), the columns were found before the failure;
  // elsewhere the refusal comes first. Status 2 goes with the hint to try --help, 1 with the other
  // refusals.
  const struct {
    std::string what, setup, args;
    int status;
    std::string err;
  } cases[] = {
      {"a Parquet file cut short", "head -c 5000 float.parquet > t;", "t", 1,
       "hueprep: t: a Parquet file cut short: it does not end with PAR1 and the footer that holds "
       "its schema\n"},
      // DuckDB's reasons name the file as what it is, not by the name of
      // the descriptor it reads.
      {"a Parquet footer of a wrong length",
       "cp float.parquet t; printf '\\377\\377\\377\\177' | dd of=t bs=1 "
       "seek=$(($(stat -c %s t) - 8)) conv=notrunc 2> /dev/null;",
       "t", 1,
       "hueprep: t: DuckDB cannot read the Parquet file: Invalid Input Error: Footer length error "
       "in the file\n"},
      {"a Parquet page that does not decompress",
       "cp float.parquet t; yes x | head -c 500 | dd of=t bs=1 seek=2000 conv=notrunc 2> "
       "/dev/null;",
       "--ids=ids.txt t", 1,
       told("t", psf_columns) +
           "hueprep: t: DuckDB cannot read the Parquet file: Invalid Input Error: Failed to read "
           "the file: Snappy decompression failure\n"},
      {"a Parquet file without the columns", "cp no_columns.parquet t;", "t", 2,
       "hueprep: t: no u, g, r, i, z magnitudes with errors under the names hueprep knows "
       "(psfMag_u and psfMagErr_u ..., PSFMAG[0..4] and ERR_PSFMAG[0..4] or PSFMAGERR[0..4], u "
       "and err_u ..., u_psfMag and u_psfMagErr ...), nor fluxes with theirs (PSFFLUX[0..4] and "
       "PSFFLUX_IVAR[0..4], u_psfFlux and u_psfFluxErr ...); the table has objID, ra; name them "
       "with --columns=U,ERR_U,G,ERR_G,R,ERR_R,I,ERR_I,Z,ERR_Z (fluxes with --fluxes=UNIT "
       "too)\nTry 'hueprep --help' for more information.\n"},
      {"a column named that the file lacks", "cp no_columns.parquet t;",
       "--columns=a,b,c,d,e,f,g,h,i,j t", 1,
       "hueprep: t: no column a in the table; it has objID, ra\n"},
      {"a Parquet file on a pipe", "mkfifo t; cat float.parquet > t &", "t", 1,
       "hueprep: t: " + stream_refusal + "\n"},
      {"a Parquet file on a pipe, the format named", "mkfifo t; cat float.parquet > t &",
       "--format=parquet t", 1, "hueprep: t: " + stream_refusal + "\n"},
      {"a Parquet file compressed", "gzip -c float.parquet > t;", "t", 1,
       "hueprep: t: " + stream_refusal + "\n"},
      {"a Parquet file read as CSV", "cp float.parquet t;", "--format=csv t", 1,
       "hueprep: t: Parquet file: not a text catalogue; read it with --format=parquet\n"},
      {"a CSV table read as Parquet", "cp casjobs.csv t;", "--format=parquet t", 1,
       "hueprep: t: not a Parquet file: it does not begin with PAR1\n"},
      // An output onto a partition of the catalogue read is refused, as
      // one onto the catalogue itself.
      {"the data file onto a HATS partition", "",
       "-o hats/dataset/Norder=1/Dir=0/Npix=3.parquet hats", 1,
       "hueprep: hats/dataset/Norder=1/Dir=0/Npix=3.parquet: the catalogue itself: writing the "
       "data file would destroy it\n"},
      {"the table onto a HATS partition", "",
       "--table=hats/dataset/Norder=2/Dir=0/Npix=100.parquet hats", 1,
       "hueprep: hats/dataset/Norder=2/Dir=0/Npix=100.parquet: the catalogue itself: writing this "
       "output would destroy it\n"},
      {"a HATS partition cut short",
       "head -c 100 float.parquet > hats/dataset/Norder=2/Dir=0/Npix=5.parquet;", "hats", 1,
       told("hats", psf_columns) + "hueprep: hats: dataset/Norder=2/Dir=0/Npix=5.parquet: a "
                                   "Parquet file cut short: it does "
                                   "not end with PAR1 and the footer that holds its schema\n"},
      {"a HATS partition listed and missing",
       "cp -r hats t; rm t/dataset/Norder=2/Dir=0/Npix=100.parquet;", "t", 1,
       "hueprep: t: partition_info.csv lists the partition Norder=2, Npix=100, which is not in "
       "dataset/: the catalogue is not whole\n"},
      {"a HATS catalogue without partitions", "mkdir -p t/dataset; touch t/properties;", "t", 1,
       "hueprep: t: a HATS catalogue without partitions (dataset/Norder=K/Dir=D/Npix=P.parquet)\n"},
      {"a HATS collection without its primary catalogue",
       "mkdir t; echo obs_collection=x > t/collection.properties;", "t", 1,
       "hueprep: t: a HATS collection whose collection.properties names no "
       "hats_primary_table_url\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each case, so that the check below catches a refused run that replaces or
    // empties the data file.
    write_file(dir_ / "var.dat", "the data of the run before\n");
    // The catalogue stands last in each case's arguments, so the maximum error can be appended
    // here.
    const run_result r = run("", c.setup, "", c.args + " 0.1");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_file(dir_ / "var.dat"), "the data of the run before\n");
    std::error_code ec;
    // t is a file, a FIFO or a directory, or is not made at all, and remove_all() copes with each.
    // It must go, as mkfifo and mkdir fail on a name that exists.
    fs::remove_all(dir_ / "t", ec);
  }
}

// A directory of the catalogue that cannot be read fails the reading
// before it starts: its partitions are the catalogue's as much as the
// others. Run as nobody, from a root's test.
TEST_F(Parquet, HatsDirectoryThatCannotBeReadFails) {
  const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  // Root reads a directory whatever its permissions, so the program has to run as another user.
  // The trial with -V also shows that this user can reach and start the program.
  if (::geteuid() != 0 || shell(as_nobody + "'" + hueprep_bin + "' -V > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs root and setpriv, to run the program as another user";
  write_hats("hats");
  fs::remove(dir_ / "hats/partition_info.csv");  // which would miss the partitions unread
  // The other user must be able to pass through both directories and to create out.dat in dir_.
  // Otherwise its absence at the end would show nothing about the refusal.
  fs::permissions(root_, fs::perms::all);
  fs::permissions(dir_, fs::perms::all);
  for (const char* unread : {"hats/dataset/Norder=2", "hats/dataset/Norder=2/Dir=0"}) {
    SCOPED_TRACE(unread);
    // The first pass leaves Norder=2 closed. Unless it is opened again, the second would stop
    // there and never come to Dir=0, the directory it is about.
    fs::permissions(dir_ / "hats/dataset/Norder=2", fs::perms::all);
    fs::permissions(dir_ / unread, fs::perms::none);
    const int status = shell("cd '" + dir_.string() + "' && " + as_nobody + "'" + hueprep_bin +
                             "' -o out.dat hats 0.1 > out.txt 2> err.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    // The message gives the directory that could not be opened, not just the catalogue, so the two
    // passes expect different texts.
    EXPECT_EQ(read_file(dir_ / "err.txt"),
              "hueprep: hats: " + std::string(unread) + ": Permission denied\n");
    EXPECT_FALSE(fs::exists(dir_ / "out.dat"));
  }
  // The checks in the loop are EXPECTs, which do not leave the test, so the permissions are given
  // back even after a failure.
  fs::permissions(dir_ / "hats/dataset/Norder=2", fs::perms::all);
  fs::permissions(dir_ / "hats/dataset/Norder=2/Dir=0", fs::perms::all);
}

}  // namespace
}  // namespace run_parquet_test
