// A run puts its files in place only once everything is written, standard
// output included: when any of it fails, every old file stays as it was.
#include "run_fixture.h"

namespace hueprep_test {
namespace run_commit_test {
namespace {

TEST_F(Run, NoFileIsReplacedWhenStandardOutputFails) {
  const std::string previous = "previous results\n";
  struct output_case {
    const char* what;
    std::string args;
    std::vector<std::string> kept;  // files that hold `previous` before and after
  };
  const output_case cases[] = {
      {"var.dat alone", "c 0.1", {"var.dat"}},
      {"elsewhere, with the ids", "--ids=i.txt -o keep.dat c 0.1", {"keep.dat", "i.txt"}},
      {"with the components",
       "--pca --components=comp.txt -o keep.dat c 0.1",
       {"keep.dat", "comp.txt"}},
      {"with a plot", "--plot=p.svg --ids=i.txt c 0.1", {"var.dat", "i.txt", "p.svg"}},
  };
  make_catalogue(200, 7, dir_ / "c");
  for (const output_case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& f : files())
      if (f != "c") fs::remove(dir_ / f);
    for (const std::string& f : c.kept) write_file(dir_ / f, previous);
    const run_result r = run("", "", "/dev/full", c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, " # hueprep: Error writing standard output.\n");
    for (const std::string& f : c.kept) EXPECT_EQ(read_file(dir_ / f), previous) << f;
    std::set<std::string> expected{"c"};
    expected.insert(c.kept.begin(), c.kept.end());
    EXPECT_EQ(files(), expected);  // no temporary file left
    // The same run with standard output to a file replaces them all.
    const run_result ok = run("", "", "", c.args);
    EXPECT_EQ(ok.status, 0);
    for (const std::string& f : c.kept) EXPECT_NE(read_file(dir_ / f), previous) << f;
  }
}

}  // namespace
}  // namespace run_commit_test
}  // namespace hueprep_test
