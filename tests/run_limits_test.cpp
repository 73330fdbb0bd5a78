// End-to-end runs at the limits a system sets on a run: a limit on its
// address space (RLIMIT_AS, `ulimit -v`), under which a run gives the
// unlimited run's results or fails with its reason, never by a signal, and
// leaves no temporary file.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace {

using namespace hueprep_test;

// astropy, as Debian installs it: not whatever python3 comes first on PATH.
constexpr const char* python = "/usr/bin/python3";

// Whether any of `names` is a run's temporary file (NAME.tmpPID.N).
bool holds_temporary(const std::set<std::string>& names) {
  for (const std::string& name : names)
    if (name.find(".tmp") != std::string::npos) return true;
  return false;
}

class Limits : public Run {
 protected:
  // cat.txt, and the same values as a gzipped CasJobs CSV and a gzipped
  // DR16Q-style FITS table (tests/tables/make_tables.py).
  void make_catalogues() {
    ASSERT_EQ(make_catalogue(3000, 37, dir_ / "cat.txt"), 0);
    ASSERT_EQ(shell(std::string(python) + " '" TABLES_SCRIPT "' '" + (dir_ / "cat.txt").string() +
                    "' '" + dir_.string() + "'"),
              0);
    ASSERT_EQ(shell("cd '" + dir_.string() +
                    "' && gzip -c casjobs.csv > x.csv.gz && gzip -c dr16q.fits > x.fits.gz"),
              0);
  }
};

// Each command line at each limit, from below what the tables need to more
// than the run needs: the unlimited run's output and files, or status 1
// with the reason on standard error and every previous output as it was.
TEST_F(Limits, UnderAMemoryLimitARunSucceedsOrFailsWithItsReason) {
#if defined(HUEPREP_SANITIZE)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, beyond any limit";
#endif
  make_catalogues();
  struct Case {
    const char* what;
    std::string args;
    std::vector<std::string> outputs;  // the files the run writes, var.dat first
  } cases[] = {
      {"fixed columns, every output file",
       "--ids ids --components comp --pca cat.txt 0.1",
       {"var.dat", "ids", "comp"}},
      {"gzipped CSV", "--ids ids x.csv.gz 0.1", {"var.dat", "ids"}},
      {"gzipped FITS", "x.fits.gz 0.1", {"var.dat"}},
  };
  const int limits_mb[] = {30, 32, 33, 34, 35, 36, 38, 40, 44, 48, 56, 64, 80, 128};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const run_result unlimited = run("", "", "", c.args);
    ASSERT_EQ(unlimited.status, 0) << unlimited.err;
    std::map<std::string, std::string> results;
    for (const std::string& file : c.outputs) results[file] = read_file(dir_ / file);
    bool succeeded = false, failed = false;
    for (const int limit : limits_mb) {
      SCOPED_TRACE(std::to_string(limit) + " MB");
      for (const std::string& file : c.outputs) write_file(dir_ / file, "previous " + file + "\n");
      const run_result r = run("", "ulimit -v " + std::to_string(limit * 1024) + " &&", "", c.args);
      ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status << "\n" << r.err;
      if (r.status == 0) {
        succeeded = true;
        EXPECT_EQ(r.out, unlimited.out);
        EXPECT_EQ(r.err, unlimited.err);
        for (const std::string& file : c.outputs) EXPECT_EQ(read_file(dir_ / file), results[file]);
      } else {
        failed = true;
        // One line of reason, in the program's own words; on standard
        // output what the run had printed, and the failure's line if the
        // step that failed has one.
        EXPECT_EQ(r.err.rfind("hueprep: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        const std::size_t failure = r.out.find(" # hueprep: Error ");
        const std::string printed = r.out.substr(0, failure);
        EXPECT_EQ(unlimited.out.substr(0, printed.size()), printed);
        if (failure != std::string::npos) {
          EXPECT_EQ(r.out.find('\n', failure), r.out.size() - 1) << r.out;
        }
        for (const std::string& file : c.outputs)
          EXPECT_EQ(read_file(dir_ / file), "previous " + file + "\n");
      }
      EXPECT_FALSE(holds_temporary(files()));
    }
    // The limits reach from failure to success.
    EXPECT_TRUE(failed);
    EXPECT_TRUE(succeeded);
  }
}

}  // namespace
