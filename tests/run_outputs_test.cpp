// End-to-end runs on what the program leaves: the report of an empty
// catalogue, a var.dat that cannot be written, and runs ended by a signal,
// which leave the previous var.dat and no temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>

#include "run_fixture.h"

namespace run_outputs_test {
namespace {

using namespace hueprep_test;

// An empty catalogue file.
TEST_F(Run, NoSelectedObjectsGiveNaNAveragesAndNegativeZeroCovariances) {
  write_file(dir_ / "cat.txt", "");
  const run_result r = run("cat.txt\n0.1\n");
  std::string report = "# hueprep: Read       0 records from cat.txt, selected       0.\n";
  for (int j = 1; j <= 4; ++j)
    report += "# avg(" + std::to_string(j) + ") =                    NaN\n";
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
  EXPECT_EQ(files(), (std::set<std::string>{"cat.txt", "var.dat"}));
#if !defined(HUEPREP_SANITIZE)
  EXPECT_LT(r.max_rss_kb, 32 * 1024);
#endif
}

TEST_F(Run, VarDatThatCannotBeWrittenIsAFailureAndKeepsThePreviousFile) {
  write_file(dir_ / "cat.txt", repeated_catalogue(100));
  const std::string summary = "# hueprep: Read     100 records from cat.txt, selected     100.\n";
  const std::string failure = " # hueprep: Error writing file var.dat.\n";

  // A file size limit: the write fails part way, as on a full disk.
  write_file(dir_ / "var.dat", "previous\n");
  run_result r = run("cat.txt\n0.1\n", "trap '' XFSZ; ulimit -f 4;");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, prompts + summary + failure);
  EXPECT_EQ(read_file(dir_ / "var.dat"), "previous\n");
  EXPECT_EQ(files(), (std::set<std::string>{"cat.txt", "var.dat"}));

  // Without the limit the previous file is replaced, keeping its mode
  // whatever the umask.
  fs::permissions(dir_ / "var.dat", fs::perms::owner_read | fs::perms::owner_write);
  r = run("cat.txt\n0.1\n", "umask 022;");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(dir_ / "var.dat").size(), 161u + 85u * 100u);
  EXPECT_EQ(fs::status(dir_ / "var.dat").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(files(), (std::set<std::string>{"cat.txt", "var.dat"}));
}

// Another user's var.dat in a directory whose sticky bit is set (as /tmp):
// no rename may replace it, so the run fails before it reads, not at its
// end, and the file stays as it was. Run as nobody, from a root's test.
TEST_F(Run, AFileNoRenameMayReplaceIsRefusedBeforeTheReading) {
  const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  if (::geteuid() != 0 || shell(as_nobody + "'" + hueprep_bin + "' -V > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs root and setpriv, to run the program as another user";
  write_file(dir_ / "cat.txt", repeated_catalogue(10));
  fs::create_directory(dir_ / "shared");
  write_file(dir_ / "shared" / "var.dat", "previous\n");
  fs::permissions(root_, fs::perms::all);
  fs::permissions(dir_, fs::perms::all);
  fs::permissions(dir_ / "shared", fs::perms::all | fs::perms::sticky_bit);
  fs::permissions(dir_ / "shared" / "var.dat", static_cast<fs::perms>(0666));  // anyone's to write
  const int status = shell("cd '" + dir_.string() + "' && " + as_nobody + "'" + hueprep_bin +
                           "' -o shared/var.dat cat.txt 0.1 > out.txt 2> err.txt");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(read_file(dir_ / "out.txt"), " # hueprep: Error writing file shared/var.dat.\n");
  EXPECT_EQ(read_file(dir_ / "err.txt"),
            "hueprep: shared/var.dat: another user's file, in a directory whose sticky bit is "
            "set: only its owner may replace it\n");
  EXPECT_EQ(read_file(dir_ / "shared" / "var.dat"), "previous\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "shared"), fs::directory_iterator()), 1);
}

// Standard output or error closed when the run starts: the data file
// never takes the descriptor, so that the report and the warnings never
// reach it. Output that cannot be written fails the run, the previous
// var.dat kept; error that cannot be written loses the warnings only.
TEST_F(Run, ClosedStandardStreamsNeverReachTheDataFile) {
  write_file(dir_ / "cat.txt", repeated_catalogue(100));
  const run_result plain = run("", "", "", "cat.txt 0.1");
  ASSERT_EQ(plain.status, 0);
  const std::string var_dat = read_file(dir_ / "var.dat");
  const std::string in = "cd '" + dir_.string() + "' && '" + hueprep_bin + "' cat.txt 0.1 ";
  write_file(dir_ / "var.dat", "previous\n");
  int status = shell(in + ">&- 2> err.txt");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(read_file(dir_ / "var.dat"), "previous\n");
  EXPECT_EQ(read_file(dir_ / "err.txt"), " # hueprep: Error writing standard output.\n");
  status = shell(in + "> out.txt 2>&-");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(read_file(dir_ / "var.dat"), var_dat);
  EXPECT_EQ(read_file(dir_ / "out.txt"), plain.out);
}

// A run stopped by a signal while it reads (here, waiting on a FIFO that no
// one writes) leaves neither its temporary file nor a var.dat.
TEST_F(Run, InterruptedRunLeavesNoTemporaryFile) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  write_file(dir_ / "var.dat", "previous\n");
  const std::string command = "cd '" + dir_.string() + "' && { '" + hueprep_bin +
                              "' fifo 0.1 & } ; sleep 0.5; ls; kill -TERM $!; wait $!";
  std::FILE* listing_pipe = popen(command.c_str(), "r");
  ASSERT_NE(listing_pipe, nullptr);
  char listing[256] = {};
  const std::size_t got = std::fread(listing, 1, sizeof listing - 1, listing_pipe);
  const int status = pclose(listing_pipe);
  EXPECT_NE(std::string(listing, got).find("var.dat.tmp"), std::string::npos);  // it was there
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(files(), (std::set<std::string>{"fifo", "var.dat"}));
  EXPECT_EQ(read_file(dir_ / "var.dat"), "previous\n");
}

// A reader of standard output that has gone (hueprep ... | head -1, where
// head is done) ends the run by SIGPIPE: no temporary file is left either.
TEST_F(Run, BrokenPipeLeavesNoTemporaryFile) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  write_file(root_ / "cat.txt", repeated_catalogue(10));
  write_file(dir_ / "var.dat", "previous\n");
  // The catalogue comes once `true` has surely ended.
  ASSERT_EQ(
      shell("cd '" + dir_.string() + "' && { sleep 0.3; cat ../cat.txt > fifo; } & cd '" +
            dir_.string() + "' && { '" + hueprep_bin + "' fifo 0.1; echo $? > ../status; } | true"),
      0);
  EXPECT_EQ(read_file(root_ / "status"), std::to_string(128 + SIGPIPE) + "\n");
  EXPECT_EQ(files(), (std::set<std::string>{"fifo", "var.dat"}));
  EXPECT_EQ(read_file(dir_ / "var.dat"), "previous\n");
}

}  // namespace
}  // namespace run_outputs_test
