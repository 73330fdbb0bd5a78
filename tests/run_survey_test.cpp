// Many catalogues in one run, and the reading on several threads in parts:
// every byte of standard output, standard error, var.dat and the --ids file
// is that of the one-thread run, and many catalogues read as one made of
// them in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_fixture.h"
#include "sweeps.h"

namespace run_survey_test {
namespace {

using namespace hueprep_test;

const bool brief = hueprep_test::brief_sweeps();

class Survey : public Run {
 protected:
  // A run's every output: standard output and error, var.dat and --ids.
  struct outputs {
    run_result run;
    std::string var_dat, ids;
  };
  outputs run_all(const std::string& args, const std::string& input = "") {
    outputs o;
    o.run = run(input, "", "", "--no-progress --ids=ids.txt " + args);
    o.var_dat = read_file(dir_ / "var.dat");
    o.ids = read_file(dir_ / "ids.txt");
    fs::remove(dir_ / "var.dat");
    fs::remove(dir_ / "ids.txt");
    return o;
  }

  // Every output of `many` is that of `one`.
  static void expect_same(const outputs& many, const outputs& one) {
    EXPECT_EQ(many.run.status, one.run.status);
    EXPECT_EQ(many.run.out, one.run.out);
    EXPECT_EQ(many.run.err, one.run.err);
    EXPECT_EQ(many.var_dat, one.var_dat);
    EXPECT_EQ(many.ids, one.ids);
  }

  // Runs `args` on one thread, then on 2 and 8 (more than the cores), with parts of each size
  // in `part_sizes` (bytes; 0 for the size chosen by the file): all alike.
  void expect_threads_alike(const std::string& args, const std::vector<int>& part_sizes) {
    const outputs one = run_all("--threads=1 " + args);
    for (const int threads : {2, 8}) {
      if (brief && threads != 8) continue;
      for (const int part : part_sizes) {
        const std::string how = "--threads=" + std::to_string(threads) +
                                (part != 0 ? " --part-size=" + std::to_string(part) : "");
        SCOPED_TRACE(how + " " + args);
        expect_same(run_all(how + " " + args), one);
      }
    }
  }
};

// Every format, plain, in parts of a few rows and of many (parts of every
// size down to one record are swept below, on small files); and
// compressed, whole.
TEST_F(Survey, ThreadsAndPartsGiveTheOneThreadRun) {
  make_tables(400, 21);
  ASSERT_EQ(shell("cd '" + dir_.string() + "' && gzip -k cat.txt && gzip -k casjobs.csv"), 0);
  const std::vector<const char*> names =
      brief ? std::vector<const char*>{"cat.txt", "casjobs.csv", "dr16q.fits"}
            : std::vector<const char*>{"cat.txt",    "casjobs.csv", "astropy.tsv",
                                       "comma.ecsv", "dr16q.fits",  "missing.csv"};
  for (const char* name : names)
    expect_threads_alike(std::string(name) + " 0.1",
                         brief ? std::vector<int>{1000} : std::vector<int>{1000, 20000});
  expect_threads_alike("cat.txt.gz casjobs.csv.gz 0.1", {0});
  // A file of 32 MB in the parts the threads choose: 2 MiB on two threads,
  // then smaller towards its end.
  ASSERT_EQ(make_catalogue(brief ? 4000 : 50000, 5, dir_ / "large.txt"), 0);
  expect_threads_alike("large.txt 0.1", {0});
  // More rows than the tables hold, and --max-rows crossing a part.
  expect_threads_alike("--max-rows=50 cat.txt 5", {4096});
}

// A part size far below a line's does not cut a file into more parts than
// a bounded number: the run is the one-thread run's, in bounded memory (a
// part of every byte, as asked, took 250 MB and half a minute here).
TEST_F(Survey, APartSizeBelowALineMakesABoundedNumberOfParts) {
  ASSERT_EQ(make_catalogue(4000, 5, dir_ / "large.txt"), 0);  // 2.6 MB
  const outputs one = run_all("--threads=1 large.txt 0.1");
  const outputs many = run_all("--threads=8 --part-size=1 large.txt 0.1");
  EXPECT_EQ(one.run.status, 0);
  expect_same(many, one);
#if !defined(HUEPREP_SANITIZE)
  EXPECT_LT(many.run.max_rss_kb, 48 * 1024);
#endif
}

// Bad lines and blank lines at every place a part may start or end, in
// each mode; a quoted field's line ends where a part may be cut.
TEST_F(Survey, BadAndBlankLinesAtEveryCut) {
  write_bad_and_quoted();
  // Rows that read well only from their start: a part that begins inside
  // the quotes finds rows of two fields there, bad in every mode.
  write_file(dir_ / "quoted_good.csv",
             "name,u,err_u,g,err_g,r,err_r,i,err_i,z,err_z\n"
             "\"a\nb,c\nd\",20,.03,19,.03,18.5,.03,18.3,.03,18.2,.03\n"
             "\"e\n\nf,g\",20,.04,19,.03,18.5,.03,18.3,.03,18.2,.03\n");
  // A quote that never ends, in the last row, after a blank line.
  write_file(dir_ / "open_at_end.csv",
             "name,u,err_u,g,err_g,r,err_r,i,err_i,z,err_z\n"
             "a,20,.03,19,.03,18.5,.03,18.3,.03,18.2,.03\n\n\",\"\n3,\"\n  ");
  for (const char* mode : {"stop", "skip", "fail"}) {
    std::vector<int> sizes;
    for (int size = 1; size <= 240; size += brief ? 47 : 11) sizes.push_back(size);
    for (const char* name : {"bad.txt", "quoted.csv", "quoted_good.csv", "open_at_end.csv"})
      expect_threads_alike(std::string("--on-bad-line=") + mode + " " + name + " 0.1", sizes);
  }
}

// Many catalogues read as one made of them: text as their concatenation,
// tables as one table of all rows, formats mixed.
TEST_F(Survey, ManyCataloguesReadAsOne) {
  make_tables(300, 5);
  ASSERT_EQ(shell("cd '" + dir_.string() +
                  "' && head -n 100 cat.txt > a.txt && sed -n 101,250p cat.txt > b.txt && "
                  "tail -n +251 cat.txt > c.txt && mkdir d && cp b.txt d/1.txt && "
                  "cp c.txt d/2.txt && touch d/.hidden && printf 'a.txt\\nd\\n' > list && "
                  "printf 'a.txt\\r\\nd\\r\\n' > crlf-list"),
            0);
  const outputs whole = run_all("cat.txt 0.1");
  ASSERT_EQ(whole.run.status, 0);
  const outputs parts = run_all("a.txt b.txt c.txt 0.1");
  EXPECT_EQ(parts.run.status, 0);
  EXPECT_EQ(parts.var_dat, whole.var_dat);
  EXPECT_EQ(after_summary(parts.run.out), after_summary(whole.run.out));
  EXPECT_NE(parts.run.out.find("# hueprep: Read     300 records from 3 catalogues, selected"),
            std::string::npos)
      << parts.run.out;
  // Each --ids line names its catalogue and its line there.
  EXPECT_EQ(parts.ids.substr(0, 6), "a.txt ");
  EXPECT_NE(parts.ids.find("\nc.txt "), std::string::npos);
  // A directory stands for its files in name order; a list names more.
  for (const std::string args :
       {"-e 0.1 a.txt d", "--files-from=list 0.1", "--files-from=crlf-list 0.1"}) {
    SCOPED_TRACE(args);
    const outputs listed = run_all(args);
    EXPECT_EQ(listed.run.status, 0);
    EXPECT_EQ(listed.var_dat, whole.var_dat);
  }
  // Each catalogue's columns are told once, before the reading, where they
  // differ from the table's before it; standard input's, as it is read,
  // after the files' (which it leaves not known before those after it).
  const std::string short_told = ": reading columns u,err_u,g,err_g,r,err_r,i,err_i,z,err_z\n";
  const std::string psf_told =
      ": reading columns psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,"
      "psfMag_i,psfMagErr_i,psfMag_z,psfMagErr_z\n";
  const struct {
    std::string args, input, err;
  } told_cases[] = {
      {"short.csv casjobs.csv astropy.tsv", "",
       "hueprep: short.csv" + short_told + "hueprep: casjobs.csv" + psf_told},
      {"casjobs.csv - astropy.tsv", read_file(dir_ / "short.csv"),
       "hueprep: casjobs.csv" + psf_told + "hueprep: astropy.tsv" + psf_told + "hueprep: -" +
           short_told},
      {"short.csv - astropy.tsv", read_file(dir_ / "casjobs.csv"),
       "hueprep: short.csv" + short_told + "hueprep: astropy.tsv" + psf_told + "hueprep: -" +
           psf_told},
  };
  for (const auto& c : told_cases) {
    SCOPED_TRACE(c.args);
    const outputs told = run_all("-e 0.1 " + c.args, c.input);
    EXPECT_EQ(told.run.status, 0);
    EXPECT_EQ(told.run.err, c.err);
  }
  // Formats mixed: the table holds the catalogue's values.
  const outputs twice = run_all("cat.txt cat.txt 0.1");
  const outputs mixed = run_all("-e 0.1 cat.txt scalar.fits");
  EXPECT_EQ(mixed.run.status, 0);
  EXPECT_EQ(mixed.var_dat, twice.var_dat);
  EXPECT_EQ(after_summary(mixed.run.out), after_summary(twice.run.out));
  // Comment lines alone are an empty catalogue, on any number of threads:
  // the catalogues after it are read all the same.
  write_file(dir_ / "comments.csv", "#Table1\n# no rows\n");
  for (const std::string threads : {"--threads=1", "--threads=8"}) {
    SCOPED_TRACE(threads);
    const outputs with_empty = run_all(threads + " -e 0.1 cat.txt comments.csv scalar.fits");
    EXPECT_EQ(with_empty.run.status, 0);
    EXPECT_EQ(with_empty.var_dat, twice.var_dat);
    EXPECT_NE(with_empty.run.err.find("hueprep: warning: comments.csv: the catalogue is empty\n"),
              std::string::npos)
        << with_empty.run.err;
  }
}

// Memory: a fixed part, and a part per thread (its buffer, its head of
// text, its stack), whatever the parts; the selected rows aside.
TEST_F(Survey, MemoryGrowsByAPartPerThread) {
#if defined(HUEPREP_SANITIZE)
  GTEST_SKIP() << "the sanitizers' own memory, per thread, is no part of the program's";
#endif
  make_tables(3000, 8);
  for (const char* name : {"cat.txt", "casjobs.csv"}) {
    SCOPED_TRACE(name);
    const run_result one = run("", "", "", std::string("--no-progress --threads=1 ") + name + " 0");
    const run_result many =
        run("", "", "", std::string("--no-progress --threads=16 --part-size=4K ") + name + " 0");
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(many.status, 0);
    EXPECT_LT(one.max_rss_kb, 8 * 1024);
    EXPECT_LT(many.max_rss_kb - one.max_rss_kb, 16 * 1024);
  }
}

// A name that cannot be read fails the run before any reading, naming it;
// nothing is written.
TEST_F(Survey, FailuresNameTheCatalogue) {
  make_tables(50, 3);
  write_file(dir_ / "list", "cat.txt\nnone.txt\n");
  write_file(dir_ / "dash-list", "-\n");
  write_file(dir_ / "good-list", "cat.txt\n");
  write_file(dir_ / "var.dat", "old\n");
  const std::string read_once =
      "the same stream as -, named before it: a pipe or standard input is read once, so name it "
      "only once\n";
  struct {
    std::string args, err, input = "";
  } cases[] = {
      {"--files-from=list 0.1", "hueprep: none.txt: No such file or directory\n"},
      {"cat.txt none.txt 0.1", "hueprep: none.txt: No such file or directory\n"},
      {"short.csv casjobs.csv --columns=u,err_u,g,err_g,r,err_r,i,err_i,z,err_z 0.1",
       "hueprep: casjobs.csv: "},
      {"--files-from=missing-list 0.1", "hueprep: missing-list: No such file or directory\n"},
      // An output onto the list of names, as named or through standard
      // input: the list is an input too.
      {"--files-from=good-list --ids=./good-list 0.1",
       "hueprep: ./good-list: the list of catalogues itself: writing this output would destroy "
       "it\n"},
      {"--files-from=- -o ../stdin 0.1",
       "hueprep: ../stdin: the list of catalogues itself: writing the data file would destroy "
       "it\n",
       "cat.txt\n"},
      // Standard input twice: on several threads its bytes would be taken
      // by two parts at once.
      {"--threads=8 - cat.txt - 0.1", "hueprep: -: " + read_once, read_file(dir_ / "cat.txt")},
      {"--threads=1 - - 0.1", "hueprep: -: " + read_once, read_file(dir_ / "cat.txt")},
      // Standard input, a file here, named again by another name, either
      // first.
      {"- /dev/stdin 0.1", "hueprep: /dev/stdin: " + read_once, read_file(dir_ / "cat.txt")},
      {"/dev/stdin - 0.1",
       "hueprep: -: the same stream as /dev/stdin, named before it: a pipe or standard input is "
       "read once, so name it only once\n",
       read_file(dir_ / "cat.txt")},
      // A list's "-" is a file of that name, not standard input.
      {"--files-from=dash-list - 0.1", "hueprep: ./-: No such file or directory\n",
       read_file(dir_ / "cat.txt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const run_result r = run(c.input, "", "", "--no-progress " + c.args);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(read_file(dir_ / "var.dat"), "old\n");
    EXPECT_EQ(read_file(dir_ / "good-list"), "cat.txt\n");
  }
}

// Of many catalogues, a warning names the catalogue of the line it tells of.
TEST_F(Survey, WarningsNameTheCatalogue) {
  const std::string good = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03", 219);
  const std::string bad = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 x", 219);
  write_file(dir_ / "a.txt", good + bad + good);
  write_file(dir_ / "b.txt", good + good);
  write_file(dir_ / "c.csv",
             "u,err_u,g,err_g,r,err_r,i,err_i,z,err_z\n20,.03,19,.03,18.5,.03,18.3,.03,18.2,x\n");
  write_file(dir_ / "empty.txt", "");
  write_file(dir_ / "blank_end.txt", good + "\n");
  const std::string slice = "columns 164-218 do not hold ten numbers";
  struct {
    std::string args, err;
  } cases[] = {
      {"b.txt a.txt b.txt 0.1", "hueprep: warning: reading stopped at line 2 of a.txt: " + slice +
                                    "; the rest of it, and the catalogues after it, were not "
                                    "read\n"},
      {"--on-bad-line=skip b.txt a.txt 0.1",
       "hueprep: warning: skipped 1 line of a.txt whose " + slice + ", the first at line 2\n"},
      {"--on-bad-line=skip a.txt c.csv 0.1",
       "hueprep: c.csv: reading columns u,err_u,g,err_g,r,err_r,i,err_i,z,err_z\n"
       "hueprep: warning: skipped 2 lines or rows of 2 catalogues that could not be read, the "
       "first at line 2 of a.txt: " +
           slice + "\n"},
      {"b.txt empty.txt 0.1", "hueprep: warning: empty.txt: the catalogue is empty\n"},
      // The blank line that ends blank_end.txt runs on to b.txt's records and
      // stops the reading before empty.txt, which is then never reached.
      {"blank_end.txt empty.txt b.txt 0.1",
       "hueprep: warning: reading stopped at line 2 of blank_end.txt: " + slice +
           "; the rest of it, and the catalogues after it, were not read\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    for (const char* threads : {"--threads=1 ", "--threads=3 --part-size=200 "}) {
      const run_result r = run("", "", "", std::string("--no-progress ") + threads + c.args);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, c.err);
    }
  }
}

}  // namespace
}  // namespace run_survey_test
