// End-to-end runs of --table: the table of the selection read back with
// astropy and checked value by value against var.dat, the --ids file and
// the components file of the same run, in every format it is written in.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "command_output.h"
#include "run_fixture.h"

namespace run_table_test {
namespace {

using namespace hueprep_test;

const std::string header =
    "objID,psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,psfMag_i,psfMagErr_i,"
    "psfMag_z,psfMagErr_z\n";

// `rows` objects whose identifiers hold blanks, commas and quotes (one in
// three only digits), quoted as RFC 4180 has it; one in seven with an error
// too large to be selected.
std::string catalogue(int rows, int seed) {
  std::string s = header;
  for (int k = 0; k < rows; ++k) {
    const int v = k * 7 + seed;
    const double g = 18.0 + (v % 23) * 0.1;
    const double error = k % 7 == 3 ? 0.3 : 0.01 + (v % 5) * 0.003;
    std::string id;
    switch (k % 3) {
      case 0:
        id = std::to_string(1237650000000000000 + v);
        break;
      case 1:
        id = "\"SDSS J" + std::to_string(v) + ", part " + std::to_string(seed) + "\"";
        break;
      default:
        id = "\"obj \"\"" + std::to_string(v) + "\"\" b\"";
        break;
    }
    char text[256];
    std::snprintf(text, sizeof text, ",%.3f,%.3f,%.3f,0.01,%.3f,0.01,%.3f,0.01,%.3f,0.01\n",
                  g + 1.0 + (v % 11) * 0.05, error, g, g - 0.3 - (v % 13) * 0.02,
                  g - 0.5 - (v % 17) * 0.02, g - 0.6 - (v % 19) * 0.02);
    s += id + text;
  }
  return s;
}

std::string check_script() { return std::string(python) + " '" + table_check_script + "'"; }

class SelectionTable : public Run {
 protected:
  void SetUp() override {
    Run::SetUp();
    write_file(dir_ / "a.csv", catalogue(60, 1));
    write_file(dir_ / "b.csv", catalogue(45, 2));
    write_file(dir_ / "#a.csv", catalogue(30, 3));
    fs::copy_file(examples_dir + "/sdss_sample.cat", dir_ / "s.cat");
  }

  // Checks `table` against the other outputs of the run that wrote it.
  std::string check(const std::string& table, const std::string& catalogues, bool components,
                    const std::string& more = "") {
    const auto at = [this](const std::string& name) { return "'" + (dir_ / name).string() + "'"; };
    return output_of(check_script() + " " + at(table) + " " + at("report") + " " + at("var.dat") +
                     " " + at("ids.txt") + (components ? " " + at("c.txt") : "") +
                     " --catalogues '" + catalogues + "'" + more);
  }
};

// Every format, with and without the projections, of one catalogue or
// several, of a table's rows or of the fixed-column text's lines: each value
// is the one the other outputs hold, and one thread writes the same bytes
// as two.
TEST_F(SelectionTable, HoldsWhatTheOtherOutputsHold) {
  struct table_case {
    const char* table;
    bool pca;
    const char* catalogues;  // as the command line and the checker name them
  };
  const table_case cases[] = {
      {"t.csv", false, "a.csv"},        {"t.csv", true, "a.csv b.csv"},
      {"t.ecsv", false, "a.csv b.csv"}, {"t.ecsv", true, "s.cat"},
      {"t.fits", true, "a.csv b.csv"},  {"t.FIT", false, "s.cat s.cat"},
      {"t.ecsv", false, "#a.csv"},  // a row's first field that is no comment
  };
  for (const table_case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + (c.pca ? " --pca " : " ") + c.catalogues);
    std::string quoted = "'" + std::string(c.catalogues) + "'";
    for (std::size_t at = quoted.find(' '); at != std::string::npos; at = quoted.find(' ', at + 3))
      quoted.replace(at, 1, "' '");
    const std::string args = std::string("--ids=ids.txt --table=") + c.table +
                             (c.pca ? " --pca --components=c.txt " : " ") + quoted + " 0.1";
    const run_result r = run("", "", "", "--threads=2 " + args);
    ASSERT_EQ(r.status, 0) << r.err;
    write_file(dir_ / "report", r.out);
    std::string names = c.catalogues;
    for (char& ch : names)
      if (ch == ' ') ch = ',';
    EXPECT_EQ(check(c.table, names, c.pca), "ok\n");
    const std::string two = read_file(dir_ / c.table);
    ASSERT_EQ(run("", "", "", "--threads=1 " + args).status, 0);
    EXPECT_EQ(read_file(dir_ / c.table), two);
  }
}

// The three formats astropy reads hold the same numbers to the last bit, and
// the text ones quote what needs it: an identifier with a comma, a quote or
// a blank reads back whole.
TEST_F(SelectionTable, EveryFormatHoldsTheSameNumbers) {
  const char* tables[] = {"t.csv", "t.ecsv", "t.fits"};  // Parquet: in its own test
  for (const char* table : tables) {
    const run_result r =
        run("", "", "", std::string("--ids=ids.txt --pca --table=") + table + " a.csv b.csv 0.1");
    ASSERT_EQ(r.status, 0) << r.err;
  }
  for (const char* table : {"t.ecsv", "t.fits"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(output_of(check_script() + " '" + (dir_ / table).string() + "' --same-as '" +
                        (dir_ / "t.csv").string() + "'"),
              "ok\n");
  }
  const std::string csv = read_file(dir_ / "t.csv");
  EXPECT_NE(csv.find("a.csv,3,\"obj \"\"15\"\" b\","), std::string::npos) << csv.substr(0, 400);
  EXPECT_NE(csv.find("b.csv,2,\"SDSS J9, part 2\","), std::string::npos);
  // The columns are the catalogues', not the selection's: a table with an
  // identifier gives the id column even when no object is selected.
  ASSERT_EQ(run("", "", "", "--table=t.csv a.csv 0").status, 0);
  EXPECT_EQ(read_file(dir_ / "t.csv"),
            "catalogue,row,id,u_g,g_r,g_i,g_z,u_g_err,g_r_err,g_i_err,g_z_err\n");
}

// A Parquet table, read back through DuckDB (as CSV, its schema and its
// key-value metadata): its values are the other outputs', the CSV table's
// to the last bit, in the types and with the units it declares; one thread
// writes the same bytes as two.
TEST_F(SelectionTable, ParquetHoldsWhatTheOtherOutputsHold) {
  const auto sql = [this](const std::string& statement) {
    const int status = shell(command_in(dir_, "", "'" + duckdb_sql_bin + "' \"" + statement + "\"",
                                        "2> '" + (root_ / "sql.err").string() + "'"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  if (sql("SELECT 1") == 77) GTEST_SKIP() << "DuckDB is not installed";
  const std::string args = "--ids=ids.txt --pca --components=c.txt a.csv b.csv 0.1";
  ASSERT_EQ(run("", "", "", "--table=t.csv " + args).status, 0);
  const run_result r = run("", "", "", "--threads=2 --table=t.parquet " + args);
  ASSERT_EQ(r.status, 0) << r.err;
  write_file(dir_ / "report", r.out);
  const std::string two = read_file(dir_ / "t.parquet");
  ASSERT_EQ(run("", "", "", "--threads=1 --table=t.parquet " + args).status, 0);
  EXPECT_EQ(read_file(dir_ / "t.parquet"), two);
  // Written in place onto standard output redirected to a file: the same
  // bytes, after the summary line the run printed before them and before
  // the rest of the report.
  fs::create_symlink("/dev/stdout", dir_ / "out.parquet");
  const fs::path printed = root_ / "printed";
  ASSERT_EQ(run("", "", printed.string(), "--threads=2 --table=out.parquet " + args).status, 0);
  const std::size_t summary = r.out.find('\n') + 1;
  EXPECT_EQ(read_file(printed), r.out.substr(0, summary) + two + r.out.substr(summary));
  fs::remove(dir_ / "out.parquet");
  ASSERT_EQ(sql("COPY (SELECT * FROM 't.parquet') TO 'back.csv'"), 0)
      << read_file(root_ / "sql.err");
  ASSERT_EQ(sql("COPY (SELECT name, type FROM parquet_schema('t.parquet') WHERE type IS NOT "
                "NULL) TO 'schema.csv' (HEADER false)"),
            0);
  ASSERT_EQ(sql("COPY (SELECT decode(key), decode(value) FROM parquet_kv_metadata('t.parquet') "
                "WHERE decode(key) LIKE 'unit:%') TO 'units.csv' (HEADER false)"),
            0);
  EXPECT_EQ(check("back.csv", "a.csv,b.csv", true), "ok\n");
  EXPECT_EQ(output_of(check_script() + " '" + (dir_ / "back.csv").string() + "' --same-as '" +
                      (dir_ / "t.csv").string() + "'"),
            "ok\n");
  EXPECT_EQ(read_file(dir_ / "schema.csv"),
            "catalogue,BYTE_ARRAY\nrow,INT64\nid,BYTE_ARRAY\nu_g,DOUBLE\ng_r,DOUBLE\ng_i,DOUBLE\n"
            "g_z,DOUBLE\nu_g_err,FLOAT\ng_r_err,FLOAT\ng_i_err,FLOAT\ng_z_err,FLOAT\npc1,DOUBLE\n"
            "pc2,DOUBLE\npc3,DOUBLE\npc4,DOUBLE\n");
  EXPECT_EQ(read_file(dir_ / "units.csv"),
            "unit:u_g,mag\nunit:g_r,mag\nunit:g_i,mag\nunit:g_z,mag\nunit:u_g_err,mag\n"
            "unit:g_r_err,mag\nunit:g_i_err,mag\nunit:g_z_err,mag\nunit:pc1,mag\nunit:pc2,mag\n"
            "unit:pc3,mag\nunit:pc4,mag\n");

  // Tables that cannot be written: each run fails with its reason, and a
  // table there before is left as it was.
  write_file(dir_ / "latin.csv",
             header + "obj\xe9,20.1,0.02,19.2,0.01,18.9,0.01,18.7,0.01,18.6,0.02\n");
  write_file(dir_ / "lat\xe9.csv",
             header + "obj1,20.1,0.02,19.2,0.01,18.9,0.01,18.7,0.01,18.6,0.02\n");
  fs::create_symlink("/dev/full", dir_ / "full.parquet");
  const struct {
    const char* args;
    const char* ending;  // of standard error
    bool kept;           // t.parquet is left as it was
  } failures[] = {
      // Parquet's text is UTF-8: an identifier in Latin-1,
      {"--table=t.parquet latin.csv 0.1",
       "\nhueprep: t.parquet: cannot write the table: the identifier of the object at row 1 of "
       "latin.csv is not UTF-8, as Parquet's text must be\n",
       true},
      // or a catalogue's name that a row holds.
      {"--table=t.parquet 'lat\xe9.csv' 0.1",
       "the catalogue name of the object at row 1 of lat\xe9.csv is not UTF-8, as Parquet's text "
       "must be\n",
       true},
      // A table that DuckDB cannot write: its reason, without the path of
      // the descriptor it was written through, whose number differs from
      // run to run (and between hueprep and hueprep-mpi).
      {"--table=full.parquet a.csv 0.1",
       "\nhueprep: full.parquet: DuckDB cannot write the table: IO Error: Could not write file: "
       "No space left on device\n",
       false},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.args);
    write_file(dir_ / "t.parquet", "previous\n");
    const run_result failed = run("", "", "", f.args);
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.err.ends_with(f.ending)) << failed.err;
    if (f.kept) {
      EXPECT_EQ(read_file(dir_ / "t.parquet"), "previous\n");
    }
  }
}

// What the table's name may be, and a table that cannot be written: the
// run fails, and no file is left or replaced.
TEST_F(SelectionTable, RefusedOrFailedLeavesEveryFileAsItWas) {
  struct failure_case {
    const char* args;
    int status;
    std::string out, err;
  };
  const std::string usage =
      "Usage: hueprep [OPTION]... [CATALOGUE... [MAX_ERROR]]\n"
      "Try 'hueprep --help' for more information.\n";
  const failure_case cases[] = {
      {"--table=t.txt a.csv 0.1", 2, "",
       "hueprep: --table takes a file name ending in .csv, .ecsv, .fits, .fit or .parquet, not "
       "'t.txt'\n" +
           usage},
      {"--table=csv a.csv 0.1", 2, "",
       "hueprep: --table takes a file name ending in .csv, .ecsv, .fits, .fit or .parquet, not "
       "'csv'\n" +
           usage},
      {"--ids=t.csv --table=t.csv a.csv 0.1", 2, "",
       "hueprep: two outputs in one file: 't.csv'\n" + usage},
      {"-o t.fits --table=t.fits a.csv 0.1", 2, "",
       "hueprep: two outputs in one file: 't.fits'\n" + usage},
      {"--ids=ids.txt --table=missing/t.csv a.csv 0.1", 1,
       " # hueprep: Error writing file missing/t.csv.\n",
       "hueprep: missing/t.csv: No such file or directory\n"},
      // One file, named two ways: the output written last would replace
      // the other.
      {"--ids=./var.dat a.csv 0.1", 1, " # hueprep: Error writing file ./var.dat.\n",
       "hueprep: ./var.dat: the same file as var.dat: two outputs in one file\n"},
      {"--ids=ids.txt --pca --components=./ids.txt a.csv 0.1", 1,
       " # hueprep: Error writing file ./ids.txt.\n",
       "hueprep: ./ids.txt: the same file as ids.txt: two outputs in one file\n"},
      {"-o new.dat --table=t.csv --ids=./new.dat a.csv 0.1", 1,
       " # hueprep: Error writing file ./new.dat.\n",
       "hueprep: ./new.dat: the same file as new.dat: two outputs in one file\n"},
  };
  const std::string previous = "previous results\n";
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.args);
    write_file(dir_ / "var.dat", previous);
    write_file(dir_ / "ids.txt", previous);
    const run_result r = run("", "", "", c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_file(dir_ / "var.dat"), previous);
    EXPECT_EQ(read_file(dir_ / "ids.txt"), previous);
    EXPECT_EQ(files(),
              (std::set<std::string>{"a.csv", "b.csv", "#a.csv", "s.cat", "var.dat", "ids.txt"}));
  }
  // A table that cannot be written whole fails the run, whichever of the
  // threads meets the limit: a file size limit of 1.2 MB, which var.dat
  // (0.87 MB) keeps within and the table (1.6 MB) does not, part way
  // through its rows.
  write_file(dir_ / "big.csv", catalogue(12000, 5));
  for (const char* threads : {"--threads=1", "--threads=2"}) {
    SCOPED_TRACE(threads);
    write_file(dir_ / "t.csv", previous);
    const run_result r = run("", "trap '' XFSZ; prlimit --pid $$ --fsize=1228800;", "",
                             std::string(threads) + " --table=t.csv big.csv 0.1");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.ends_with("\nhueprep: t.csv: File too large\n")) << r.err;
    EXPECT_EQ(read_file(dir_ / "t.csv"), previous);
    EXPECT_EQ(read_file(dir_ / "var.dat"), previous);
  }
  fs::remove(dir_ / "big.csv");
  fs::remove(dir_ / "t.csv");
  // A run whose standard output fails keeps the old table too.
  write_file(dir_ / "t.fits", previous);
  const run_result full = run("", "", "/dev/full", "--table=t.fits a.csv 0.1");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(read_file(dir_ / "t.fits"), previous);
  EXPECT_EQ(files(), (std::set<std::string>{"a.csv", "b.csv", "#a.csv", "s.cat", "var.dat",
                                            "ids.txt", "t.fits"}));
}

}  // namespace
}  // namespace run_table_test
