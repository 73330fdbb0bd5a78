// End-to-end runs on the same tables of fluxes, of the archives' markers of
// no measurement and of magnitudes with their extinction -- astropy's basic
// and IPAC tables and VOTables beside the CSV (tests/photometry/), Parquet
// files DuckDB writes from the CSV -- each against the run on the CSV: every
// table reader turns the same values into the same record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_fixture.h"
#include "sweeps.h"

namespace run_table_values_test {
namespace {

using namespace hueprep_test;

// In a brief sweep each table is read at the loose maximum error only,
// where every marker and every edge of the fluxes reaches the record.
const bool brief = hueprep_test::brief_sweeps();

const std::string sdss_named =
    "--columns=flux_u,ivar_u,flux_g,ivar_g,flux_r,ivar_r,flux_i,ivar_i,flux_z,ivar_z "
    "--fluxes=nanomaggies --flux-errors=ivar ";

// The SQL that lists a CSV table's columns `prefix` + band, u to z, as one
// list column `name` of `type`.
std::string bands_list(const std::string& prefix, const std::string& type,
                       const std::string& name) {
  std::string list;
  for (const char band : std::string("ugriz")) list += (list.empty() ? "[" : ", ") + prefix + band;
  return list + "]::" + type + "[] AS " + name;
}

// A CSV table's rows, every column read as text and cast to `columns`.
std::string from_csv(const std::string& columns, const std::string& csv) {
  return "SELECT " + columns + " FROM read_csv('" + csv + "', header=true, all_varchar=true)";
}

class TableValues : public Run {
 protected:
  void SetUp() override {
    Run::SetUp();
    for (const char* what : {"fluxes", "markers", "deredden"})
      ASSERT_EQ(shell(std::string(python) + " '" + photometry_script + "' " + what + " '" +
                      dir_.string() + "'"),
                0);
  }

  // Writes the rows of `query` as the Parquet file `path` with DuckDB: 0
  // when written, 77 when DuckDB's library cannot be loaded.
  int write_parquet(const std::string& query, const std::string& path) {
    const std::string sql = "COPY (" + query + ") TO '" + path + "' (FORMAT parquet)";
    const int status = shell(command_in(dir_, "", "'" + duckdb_sql_bin + "' \"" + sql + "\"",
                                        "2> '" + (root_ / "sql.err").string() + "'"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// Every (format, table) pair gives the report, the columns told and the
// var.dat of the CSV table's run, at a tight and at a loose maximum error.
TEST_F(TableValues, EveryFormatGivesTheCsvRun) {
  const struct {
    std::string what, args, file;
    std::string csv_args, csv;  // the run it must give
    std::string parquet;        // the query a Parquet file is written from
    std::string told;           // the columns told, when not the CSV's
  } cases[] = {
      {"SDSS fluxes, basic", sdss_named, "sdss_basic.txt", sdss_named, "sdss.csv", "", ""},
      {"SDSS fluxes, IPAC", sdss_named, "sdss.tbl", sdss_named, "sdss.csv", "", ""},
      {"SDSS fluxes, VOTable", sdss_named, "sdss.vot", sdss_named, "sdss.csv", "", ""},
      {"SDSS fluxes, VOTable BINARY2", sdss_named, "sdss_binary2.vot", sdss_named, "sdss.csv", "",
       ""},
      {"SDSS fluxes, VOTable of float FIELDs", sdss_named, "sdss_float.vot", sdss_named, "sdss.csv",
       "", ""},
      {"SDSS fluxes, ECSV of float32 columns", sdss_named, "sdss_float.ecsv", sdss_named,
       "sdss.csv", "", ""},
      {"SDSS fluxes, Parquet FLOAT", sdss_named, "sdss.parquet", sdss_named, "sdss.csv",
       from_csv("COLUMNS(*)::FLOAT", "sdss.csv"), ""},
      {"SDSS fluxes, Parquet FLOAT lists by convention", "", "sweep.parquet", sdss_named,
       "sdss.csv",
       from_csv(bands_list("flux_", "FLOAT", "PSFFLUX") + ", " +
                    bands_list("ivar_", "FLOAT", "PSFFLUX_IVAR"),
                "sdss.csv"),
       "PSFFLUX[0],PSFFLUX_IVAR[0],PSFFLUX[1],PSFFLUX_IVAR[1],PSFFLUX[2],PSFFLUX_IVAR[2],"
       "PSFFLUX[3],PSFFLUX_IVAR[3],PSFFLUX[4],PSFFLUX_IVAR[4]"},
      {"Rubin fluxes, basic", "", "rubin_basic.txt", "", "rubin.csv", "", ""},
      {"Rubin fluxes, IPAC", "", "rubin.tbl", "", "rubin.csv", "", ""},
      {"Rubin fluxes, VOTable", "", "rubin.vot", "", "rubin.csv", "", ""},
      {"Rubin fluxes, VOTable BINARY2 in parts on three threads", "--threads=3 --part-size=4K ",
       "rubin_binary2.vot", "", "rubin.csv", "", ""},
      {"Rubin fluxes, basic in parts on three threads", "--threads=3 --part-size=4K ",
       "rubin_basic.txt", "", "rubin.csv", "", ""},
      {"Rubin fluxes, Parquet DOUBLE", "", "rubin.parquet", "", "rubin.csv",
       from_csv("COLUMNS(*)::DOUBLE", "rubin.csv"), ""},
      {"markers, basic", "", "markers_basic.txt", "", "markers.csv", "", ""},
      {"markers, IPAC", "", "markers.tbl", "", "markers.csv", "", ""},
      {"markers, VOTable", "", "markers.vot", "", "markers.csv", "", ""},
      {"markers, VOTable BINARY2", "", "markers_binary2.vot", "", "markers.csv", "", ""},
      {"markers, Parquet FLOAT", "", "markers.parquet", "", "markers.csv",
       from_csv("COLUMNS(*)::FLOAT", "markers.csv"), ""},
      {"extinction, basic", "--deredden ", "extinction_basic.txt", "--deredden ", "extinction.csv",
       "", ""},
      {"extinction, IPAC in parts on three threads", "--deredden --threads=3 --part-size=4K ",
       "extinction.tbl", "--deredden ", "extinction.csv", "", ""},
      {"extinction, VOTable", "--deredden ", "extinction.vot", "--deredden ", "extinction.csv", "",
       ""},
      {"extinction, VOTable BINARY2", "--deredden ", "extinction_binary2.vot", "--deredden ",
       "extinction.csv", "", ""},
      {"extinction, Parquet FLOAT", "--deredden ", "extinction.parquet", "--deredden ",
       "extinction.csv", from_csv("COLUMNS(*)::FLOAT", "extinction.csv"), ""},
      {"extinction, Parquet FLOAT lists by convention", "--deredden ", "dr16q.parquet",
       "--deredden ", "extinction.csv",
       from_csv(bands_list("psfMag_", "FLOAT", "PSFMAG") + ", " +
                    bands_list("psfMagErr_", "FLOAT", "ERR_PSFMAG") + ", " +
                    bands_list("extinction_", "FLOAT", "EXTINCTION"),
                "extinction.csv"),
       "PSFMAG[0],ERR_PSFMAG[0],PSFMAG[1],ERR_PSFMAG[1],PSFMAG[2],ERR_PSFMAG[2],PSFMAG[3],"
       "ERR_PSFMAG[3],PSFMAG[4],ERR_PSFMAG[4],EXTINCTION[0],EXTINCTION[1],EXTINCTION[2],"
       "EXTINCTION[3],EXTINCTION[4]"},
  };
  bool without_duckdb = false;
  for (const auto& c : cases) {
    if (!c.parquet.empty()) {
      const int written = write_parquet(c.parquet, c.file);
      if (written == 77) {
        without_duckdb = true;
        continue;
      }
      ASSERT_EQ(written, 0) << read_file(root_ / "sql.err");
    }
    for (const std::string max_error : {"0.1", "1e5"}) {
      if (brief && max_error != "1e5") continue;
      SCOPED_TRACE(c.what + ", maximum error " + max_error);
      const run_result expected = run("", "", "", c.csv_args + c.csv + " " + max_error);
      ASSERT_EQ(expected.status, 0) << expected.err;
      const std::string var_dat = read_file(dir_ / "var.dat");
      fs::remove(dir_ / "var.dat");
      const run_result r = run("", "", "", c.args + c.file + " " + max_error);
      EXPECT_EQ(r.status, 0) << r.err;
      std::string out = expected.out, err = expected.err;
      out.replace(out.find(c.csv), c.csv.size(), c.file);
      if (!err.empty()) err.replace(err.find(c.csv), c.csv.size(), c.file);
      if (!c.told.empty()) err = "hueprep: " + c.file + ": reading columns " + c.told + "\n";
      // A VOTable's columns are told with the TABLE they are of.
      if (!err.empty() && c.file.ends_with(".vot")) err.insert(err.size() - 1, " of TABLE 1");
      EXPECT_EQ(r.out, out);
      EXPECT_EQ(r.err, err);
      EXPECT_EQ(read_file(dir_ / "var.dat"), var_dat);
    }
  }
  // What the CSV runs give is the selection's own: of the marker table,
  // the two rows without a marker.
  const run_result markers = run("", "", "", "markers.csv 1e5");
  EXPECT_EQ(markers.out.substr(0, markers.out.find('\n')),
            "# hueprep: Read       9 records from markers.csv, selected       2.");
  if (without_duckdb) GTEST_SKIP() << "DuckDB is not installed: the Parquet files were not read";
}

}  // namespace
}  // namespace run_table_values_test
