// End-to-end runs on tables of fluxes and of magnitudes with their
// extinction, each against the run on the magnitude table numpy and astropy
// compute from the same values (tests/photometry/); and the archives'
// markers of no measurement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_fixture.h"

namespace run_photometry_test {
namespace {

using namespace hueprep_test;

class Photometry : public Run {
 protected:
  void make(const std::string& what, const std::string& more = "") {
    ASSERT_EQ(shell(std::string(python) + " '" + photometry_script + "' " + what + " " + more +
                    " '" + dir_.string() + "'"),
              0);
  }

  struct same_case {
    std::string what, args, expected;  // the run's arguments, and those of the expected run
  };
  // Each case's run gives the report (but the summary line's name) and the
  // var.dat of the run on the magnitudes, at a tight and at a loose
  // maximum error.
  void expect_same(const std::vector<same_case>& cases) {
    for (const auto& c : cases) {
      for (const std::string max_error : {"0.1", "1e5"}) {
        SCOPED_TRACE(c.what + ", maximum error " + max_error);
        const run_result expected = run("", "", "", c.expected + " " + max_error);
        ASSERT_EQ(expected.status, 0) << expected.err;
        const std::string var_dat = read_file(dir_ / "var.dat");
        fs::remove(dir_ / "var.dat");
        const run_result r = run("", "", "", c.args + " " + max_error);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.substr(r.out.find(", selected ")),
                  expected.out.substr(expected.out.find(", selected ")));
        EXPECT_EQ(after_summary(r.out), after_summary(expected.out));
        EXPECT_EQ(read_file(dir_ / "var.dat"), var_dat);
      }
    }
  }
};

const std::string sdss_csv_columns =
    "--columns=flux_u,ivar_u,flux_g,ivar_g,flux_r,ivar_r,flux_i,ivar_i,flux_z,ivar_z "
    "--fluxes=nanomaggies --flux-errors=ivar";

// Fluxes of every kind -- zero, below zero, tiny, subnormal, huge, and
// every way of no measurement -- give the magnitudes numpy computes.
TEST_F(Photometry, FluxesGiveTheMagnitudesNumpyComputes) {
  make("fluxes");
  expect_same({
      {"SDSS nanomaggies, inverse variances, by convention (FITS, E arrays)", "sdss.fits",
       "sdss_asinh.csv"},
      {"the same as CSV, the columns named", sdss_csv_columns + " sdss.csv", "sdss_asinh.csv"},
      {"Pogson magnitudes of nanomaggies", "--magnitudes=pogson sdss.fits", "sdss_pogson.csv"},
      {"Pogson, the columns named", sdss_csv_columns + " --magnitudes=pogson sdss.csv",
       "sdss_pogson.csv"},
      {"nanomaggies with errors",
       "--columns=flux_u,sigma_u,flux_g,sigma_g,flux_r,sigma_r,flux_i,sigma_i,flux_z,sigma_z "
       "--fluxes=nanomaggies sdss_sigma.csv",
       "sdss_sigma_asinh.csv"},
      {"Rubin nanojanskys by convention (CSV)", "rubin.csv", "rubin_mags.csv"},
      {"Rubin nanojanskys by convention (FITS, D columns)", "rubin.fits", "rubin_mags.csv"},
      {"read in parts on three threads (CSV)", "--threads=3 --part-size=4K rubin.csv",
       "rubin_mags.csv"},
      {"read in parts on three threads (FITS)", "--threads=3 --part-size=4K sdss.fits",
       "sdss_asinh.csv"},
      {"Rubin, the columns named",
       "--columns=u_psfFlux,u_psfFluxErr,g_psfFlux,g_psfFluxErr,r_psfFlux,r_psfFluxErr,"
       "i_psfFlux,i_psfFluxErr,z_psfFlux,z_psfFluxErr --fluxes=nanojansky rubin.csv",
       "rubin_mags.csv"},
  });
  // The columns a convention chose are told, as magnitudes' are.
  const run_result r = run("", "", "", "rubin.csv 0.1");
  EXPECT_EQ(r.err,
            "hueprep: rubin.csv: reading columns u_psfFlux,u_psfFluxErr,g_psfFlux,g_psfFluxErr,"
            "r_psfFlux,r_psfFluxErr,i_psfFlux,i_psfFluxErr,z_psfFlux,z_psfFluxErr\n");
}

// A sweep-style and a Rubin-style table of the example's objects give the
// example's report.
TEST_F(Photometry, FluxTablesOfTheExampleGiveItsReport) {
  make("inverse", "'" + examples_dir + "/sdss_sample.csv'");
  expect_same({{"sweep", "sweep.fits", "'" + examples_dir + "/sdss_sample.csv'"},
               {"Rubin", "object.csv", "'" + examples_dir + "/sdss_sample.csv'"}});
}

// --deredden takes the extinction off in single precision, as astropy's
// arithmetic on the single columns does; a non-detection stays one, and an
// object without its extinction is counted, not selected.
TEST_F(Photometry, DereddeningIsAstropysArithmetic) {
  make("deredden");
  expect_same({
      {"SkyServer's extinction_u ...", "--deredden extinction.csv", "dereddened.csv"},
      {"the FITS catalogues' EXTINCTION[0..4]", "--deredden extinction.fits", "dereddened.csv"},
      {"named", "--extinction-columns=A_u,A_g,A_r,A_i,A_z extinction_named.csv", "dereddened.csv"},
      {"read in parts on three threads", "--threads=3 --part-size=4K --deredden extinction.csv",
       "dereddened.csv"},
  });
  // The columns a convention chose are told, with the ten named when only
  // the extinction's were found; nothing when all fifteen are named.
  const std::string ten =
      "psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,psfMag_i,psfMagErr_i,"
      "psfMag_z,psfMagErr_z";
  const std::string told = "hueprep: extinction.csv: reading columns " + ten +
                           ",extinction_u,extinction_g,extinction_r,extinction_i,extinction_z\n";
  const struct {
    std::string args, told;
  } told_cases[] = {
      {"--deredden extinction.csv", told},
      {"--columns=" + ten + " --deredden extinction.csv", told},
      {"--columns=" + ten + " --extinction-columns=A_u,A_g,A_r,A_i,A_z extinction_named.csv", ""},
  };
  for (const auto& c : told_cases) {
    SCOPED_TRACE(c.args);
    const run_result r = run("", "", "", c.args + " 0.1");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.told);
  }
  // Without it nothing changes.
  const run_result plain = run("", "", "", "extinction.csv 0.1");
  const run_result dereddened = run("", "", "", "--deredden extinction.csv 0.1");
  EXPECT_NE(after_summary(plain.out), after_summary(dereddened.out));
}

// Each marker of no measurement -- -9999, -999, a negative error, an
// infinite magnitude -- makes its object counted, not selected, however
// loose the maximum error.
TEST_F(Photometry, MarkersAreNoMeasurements) {
  const std::string header =
      "psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,psfMag_i,psfMagErr_i,"
      "psfMag_z,psfMagErr_z\n";
  const std::string good = "20.1,0.05,19.2,0.02,18.7,0.02,18.4,0.02,18.3,0.03\n";
  write_file(dir_ / "good.csv", header + good);
  ASSERT_EQ(run("", "", "", "good.csv 1e5").status, 0);
  const std::string var_dat = read_file(dir_ / "var.dat");
  const struct {
    const char* what;
    const char* row;
  } cases[] = {
      {"u of -9999", "-9999,0.05,19.2,0.02,18.7,0.02,18.4,0.02,18.3,0.03"},
      {"an error of -9999", "20.1,0.05,19.2,-9999,18.7,0.02,18.4,0.02,18.3,0.03"},
      {"r of -999", "20.1,0.05,19.2,0.02,-999,0.02,18.4,0.02,18.3,0.03"},
      {"an error of -999", "20.1,0.05,19.2,0.02,18.7,0.02,18.4,-999,18.3,0.03"},
      {"a negative error", "20.1,0.05,19.2,0.02,18.7,0.02,18.4,0.02,18.3,-0.01"},
      {"u's error negative", "20.1,-0.05,19.2,0.02,18.7,0.02,18.4,0.02,18.3,0.03"},
      {"an infinite magnitude", "20.1,0.05,19.2,0.02,18.7,0.02,inf,0.02,18.3,0.03"},
      {"a magnitude of -Infinity", "-Infinity,0.05,19.2,0.02,18.7,0.02,18.4,0.02,18.3,0.03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir_ / "t.csv", header + c.row + "\n" + good);
    fs::remove(dir_ / "var.dat");
    const run_result r = run("", "", "", "--plot p.png t.csv 1e5");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              "# hueprep: Read       2 records from t.csv, selected       1.");
    EXPECT_EQ(read_file(dir_ / "var.dat"), var_dat);
  }
  // The fixed-column text keeps its reading: -9999 is a magnitude there.
  write_file(dir_ / "cat.txt", line("-9999 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03"));
  const run_result fixed = run("", "", "", "cat.txt 1e5");
  EXPECT_EQ(fixed.out.substr(0, fixed.out.find('\n')),
            "# hueprep: Read       1 records from cat.txt, selected       1.");
}

// FITS values: an infinite magnitude and the markers in E columns.
TEST_F(Photometry, MarkersInFitsColumns) {
  make("markers");
  const run_result r = run("", "", "", "markers.fits 1e5");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "# hueprep: Read       6 records from markers.fits, selected       1.");
}

TEST_F(Photometry, UsageErrors) {
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"--fluxes=nanomaggies t.csv 0.1",
       "hueprep: --fluxes tells what the columns named with --columns hold; name them\n"},
      {"--fluxes=janskys t.csv 0.1",
       "hueprep: --fluxes takes nanomaggies or nanojansky, not 'janskys'\n"},
      {"--flux-errors=ivar t.csv 0.1",
       "hueprep: --flux-errors tells what the error columns of --fluxes hold; add --fluxes\n"},
      {"--magnitudes=luptitudes t.csv 0.1",
       "hueprep: --magnitudes takes asinh or pogson, not 'luptitudes'\n"},
      {"--extinction-columns=a,b,c,d t.csv 0.1",
       "hueprep: --extinction-columns takes five column names, the extinction of u, g, r, i and "
       "z\n"},
      {"--deredden --format=fixed t.csv 0.1",
       "hueprep: --deredden applies to tables, not to --format=fixed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const run_result r = run("", "", "", c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.message);
    EXPECT_EQ(r.out, "");
  }
  // Told by the catalogue's first bytes, and a table without extinction.
  write_file(dir_ / "cat.txt", line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03"));
  const run_result fixed = run("", "", "", "--deredden cat.txt 0.1");
  EXPECT_EQ(fixed.status, 2);
  EXPECT_EQ(fixed.err.substr(0, fixed.err.find('\n') + 1),
            "hueprep: cat.txt: --deredden applies to tables, and this "
            "catalogue is fixed-column text\n");
  write_file(dir_ / "t.csv", "u,err_u,g,err_g,r,err_r,i,err_i,z,err_z\n1,1,1,1,1,1,1,1,1,1\n");
  const run_result none = run("", "", "", "--deredden t.csv 0.1");
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("--deredden: no Galactic extinction under the names hueprep knows"),
            std::string::npos)
      << none.err;
}

}  // namespace
}  // namespace run_photometry_test
