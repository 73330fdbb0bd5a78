// End-to-end runs of the command line: options, operands, usage errors and
// the files each run leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "run_fixture.h"

namespace run_command_line_test {
namespace {

using namespace hueprep_test;

// The command line: each row gives the arguments and standard input, and
// checks all of standard output, the start of standard error, the exit
// status and the files left in the working directory.
TEST_F(Run, CommandLine) {
  // Five value and error pairs, ten numbers in all. Every error is .03, and the rows with a limit
  // of 0.05 expect this object to be selected.
  const std::string one = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03");
  // Both objects pass a limit of 0.1, so a table of one row overflows and one of two or three rows
  // does not: the --max-rows rows below rest on this count of 2.
  const std::string two = one + line("21.3 .05 20.1 .02 19.2 .02 18.9 .02 18.7 .04");
  // Eighty characters end well before column 164, where the values are looked for, so this line
  // cannot hold ten numbers and stops the reading.
  const std::string header = std::string(80, '#') + "\n";
  // 251 + 4 = 255 bytes, the usual longest file name on Linux. A temporary name made by adding a
  // suffix to it would be too long to create.
  const std::string longest_name = std::string(251, 'n') + ".dat";
  // The models give the expected console text and data file. The name passed must be the one the
  // run is given, since the report repeats it, and the limit must match the row's MAX_ERROR.
  const reference_output model_one = reference_run(one, "cat.txt", 0.05f);
  const reference_output model_two = reference_run(two, "two.txt", 0.1f);
  // The same line as model_one, under another name: only the name in the report can tell the two
  // apart.
  const reference_output model_dash = reference_run(one, "-", 0.05f);
  // The object after the header would pass 0.1 as well, so a run that read on past the bad line
  // would select three objects, not two. The default options make the model stop there too.
  const reference_output model_three = reference_run(two + header + one, "three.txt", 0.1f);
  // No newline at the end: standard error is compared only as far as the expected text goes.
  const std::string usage =
      "Usage: hueprep [OPTION]... [CATALOGUE... [MAX_ERROR]]\nTry 'hueprep --help'";
  // Must list just what the loop below creates, since each row compares the whole set. An entry
  // added there has to be added here.
  const std::set<std::string> fixtures = {"-", "-o", "cat.txt", "two.txt", "three.txt", "sub"};
  // The fixtures plus the files a run should leave. With an empty list it gives the fixtures
  // alone, as for output written inside sub, which is listed only as a directory.
  auto with = [&](std::initializer_list<std::string> more) {
    std::set<std::string> s = fixtures;
    s.insert(more);
    return s;
  };

  struct Case {
    // args is one string with shell quoting: ' 0.05 words' in quotes arrives as a single operand,
    // and '' as an empty one.
    std::string args, input, out, err;  // err: the start of standard error
    int status;
    // The exact set, not a minimum: a temporary file left behind, or a var.dat after a usage
    // error, fails the row.
    std::set<std::string> files;
  } cases[] = {
      {"cat.txt 0.05", "", model_one.console, "", 0, with({"var.dat"})},
      {"cat.txt", "\n0.05\n", prompt_error + model_one.console, "", 0, with({"var.dat"})},
      {"cat.txt 0.05", "stdin is not read\n", model_one.console, "", 0, with({"var.dat"})},
      {"cat.txt ' 0.05 words'", "", "",
       "hueprep: MAX_ERROR must be a plain non-negative decimal number, such as 0.1 or 1e-2, not "
       "' 0.05 words'\n" +
           usage,
       2, fixtures},
      {"- 0.05", one, model_dash.console, "", 0, with({"var.dat"})},
      {"./- 0.05", "", reference_run(one, "./-", 0.05f).console, "", 0, with({"var.dat"})},
      {"", "-\n0.05\n", prompts + model_dash.console, "", 0, with({"var.dat"})},
      {"-- -o 0.05", "", reference_run(one, "-o", 0.05f).console, "", 0, with({"var.dat"})},
      {"-o out.dat cat.txt 0.05", "", model_one.console, "", 0, with({"out.dat"})},
      // A name as long as a directory takes: its temporary name fits too.
      {"-o " + longest_name + " cat.txt 0.05", "", model_one.console, "", 0, with({longest_name})},
      // A character device read and written: writing destroys nothing.
      {"-o /dev/null /dev/null 0.05", "", reference_run("", "/dev/null", 0.05f).console,
       "hueprep: warning: /dev/null: the catalogue is empty", 0, fixtures},
      {"cat.txt --output=sub/out.dat 0.05", "", model_one.console, "", 0, with({})},
      {"-osub/out.dat --no-progress cat.txt 0.05", "", model_one.console, "", 0, with({})},
      {"--max-rows 2 two.txt 0.1", "", model_two.console, "", 0, with({"var.dat"})},
      {"--max-rows=3 two.txt 0.1", "", model_two.console, "", 0, with({"var.dat"})},
      {"--max-rows 1 two.txt 0.1", "",
       " # hueprep: Too many selected objects: the tables hold 1 rows.\n",
       "hueprep: 2 objects pass a maximum error of 0.1; give a smaller maximum error, or "
       "--max-rows 2 or more\n",
       1, fixtures},
      // Objects past the tables' end, then a line that stops the reading.
      {"--max-rows 1 three.txt 0.1", "",
       " # hueprep: Too many selected objects: the tables hold 1 rows.\n",
       "hueprep: 2 objects pass a maximum error of 0.1; give a smaller maximum error, or "
       "--max-rows 2 or more\n",
       1, fixtures},
      {"--max-rows 1000000000 two.txt 0.1", "", model_two.console, "", 0, with({"var.dat"})},
      {"three.txt 0.1", "", model_three.console,
       "hueprep: warning: reading stopped at line 3 of three.txt: columns 164-218 do not hold ten "
       "numbers; the rest "
       "of the file was not read\n",
       0, with({"var.dat"})},
      {"cat.txt -- -1", "", "",
       "hueprep: MAX_ERROR must be a plain non-negative decimal number, such as 0.1 or 1e-2, not "
       "'-1'\n" +
           usage,
       2, fixtures},
      // Without --, a negative number is still told as MAX_ERROR, not as
      // options: one character, or more.
      {"cat.txt -1", "", "",
       "hueprep: MAX_ERROR must be a plain non-negative decimal number, such as 0.1 or 1e-2, not "
       "'-1'\n" +
           usage,
       2, fixtures},
      {"cat.txt -0.1", "", "",
       "hueprep: MAX_ERROR must be a plain non-negative decimal number, such as 0.1 or 1e-2, not "
       "'-0.1'\n" +
           usage,
       2, fixtures},
      {"", "cat.txt\r\n0.05\r\n", prompts + model_one.console, "", 0, with({"var.dat"})},
      {"--help", "", "", "", 0, fixtures},
      {"-h cat.txt 0.05", "", "", "", 0, fixtures},
      {"--version", "", "hueprep " HUEPREP_VERSION "\n", "", 0, fixtures},
      {"-V", "", "hueprep " HUEPREP_VERSION "\n", "", 0, fixtures},
      {"--frobnicate cat.txt 0.05", "", "", "hueprep: unrecognized option '--frobnicate'\n" + usage,
       2, fixtures},
      {"-x cat.txt 0.05", "", "", "hueprep: invalid option -- 'x'\n" + usage, 2, fixtures},
      // An abbreviation of two options is neither of them.
      {"--max=3 cat.txt 0.05", "", "",
       "hueprep: option '--max' is ambiguous; possibilities: '--max-rows' '--max-error'\n" + usage,
       2, fixtures},
      {"cat.txt 0.05 -o", "", "", "hueprep: option requires an argument -- 'o'\n" + usage, 2,
       fixtures},
      {"cat.txt 0.05 --max-rows", "", "",
       "hueprep: option '--max-rows' requires an argument\n" + usage, 2, fixtures},
      {"--max-rows=0 cat.txt 0.05", "", "", "hueprep: --max-rows needs a whole number", 2,
       fixtures},
      {"--max-rows 1e6 cat.txt 0.05", "", "", "hueprep: --max-rows needs a whole number", 2,
       fixtures},
      {"--max-rows 2199023255553 cat.txt 0.05", "", "", "hueprep: --max-rows needs a whole number",
       2, fixtures},
      {"cat.txt 0.05 extra", "", "", "hueprep: MAX_ERROR is not a number: 'extra'\n" + usage, 2,
       fixtures},
      {"--format=xlsx cat.txt 0.05", "", "",
       "hueprep: --format takes auto, fixed, csv, tsv, ecsv, fits, votable, parquet, basic, "
       "commented_header, fixed_width, ipac or vizier_tsv, not 'xlsx'\n" +
           usage,
       2, fixtures},
      {"--columns=a,b,c cat.txt 0.05", "", "",
       "hueprep: --columns takes ten column names (u, its error, g, its error, ... z, its error), "
       "not 3\n" +
           usage,
       2, fixtures},
      {"--columns=a,b,c,d,e,f,g,h,i,j[x] cat.txt 0.05", "", "",
       "hueprep: --columns: 'j[x]' is no NAME[k] with k a whole number from 0\n" + usage, 2,
       fixtures},
      {"--columns=a,,c,d,e,f,g,h,i,j cat.txt 0.05", "", "",
       "hueprep: --columns: an empty column name\n" + usage, 2, fixtures},
      {"--pca=1 cat.txt 0.05", "", "",
       "hueprep: option '--pca' doesn't allow an argument\n" + usage, 2, fixtures},
      {"--hdu=0 cat.txt 0.05", "", "",
       "hueprep: --hdu needs the number of a FITS extension or a VOTable's TABLE, from 1, not "
       "'0'\n" +
           usage,
       2, fixtures},
      {"--ids var.dat cat.txt 0.05", "", "",
       "hueprep: two outputs in one file: 'var.dat'\n" + usage, 2, fixtures},
      {"--plot plot.gif cat.txt 0.05", "", "",
       "hueprep: --plot takes a file name ending in .png, .svg or .pdf, not 'plot.gif'\n" + usage,
       2, fixtures},
      {"--on-bad-line=ignore cat.txt 0.05", "", "",
       "hueprep: --on-bad-line takes stop, skip or fail, not 'ignore'\n" + usage, 2, fixtures},
      {"cat.txt abc", "", "", "hueprep: MAX_ERROR is not a number: 'abc'\n" + usage, 2, fixtures},
      {"cat.txt ''", "", "", "hueprep: MAX_ERROR is not a number: ''\n" + usage, 2, fixtures},
      {"-", "0.05\n", "", "hueprep: reading the catalogue from standard input needs MAX_ERROR", 2,
       fixtures},
      {"nope.txt 0.05", "", " # hueprep: Error reading file nope.txt.\n",
       "hueprep: nope.txt: No such file or directory\n", 1, fixtures},
      // The data file's place is tried first: a missing catalogue is not
      // even opened.
      {"-o nowhere/out.dat nope.txt 0.05", "", " # hueprep: Error writing file nowhere/out.dat.\n",
       "hueprep: nowhere/out.dat: No such file or directory\n", 1, fixtures},
      {"", "nope.txt\n0.05\n", prompts + " # hueprep: Error reading file nope.txt.\n",
       "hueprep: nope.txt: No such file or directory\n", 1, fixtures},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args + " < " + c.input);
    std::error_code ec;
    // Each row starts afresh. Otherwise a var.dat from an earlier row would stand in for one this
    // run failed to write, or show up as a stray file in a row that expects none.
    fs::remove_all(dir_, ec);
    fs::create_directories(dir_ / "sub");
    // The file named - is what ./- opens, and also what - typed at the prompt reads, as standard
    // input holds nothing after the answers. The file -o is reached as an operand after --.
    for (const char* name : {"-", "-o", "cat.txt"}) write_file(dir_ / name, one);
    write_file(dir_ / "two.txt", two);
    // Must be the same text as model_three was given, or the expected report and the run would
    // part.
    write_file(dir_ / "three.txt", two + header + one);
    // The empty third argument lets standard output be captured in r.out; run_commit_test.cpp puts
    // /dev/full there.
    const run_result r = run(c.input, "", "", c.args);
    EXPECT_EQ(r.status, c.status);
    // The search must match at position 0, so --help needs its own test: in it, as in --hdu=0, -h
    // is found only at position 1.
    if (c.args.find("-h") == 0 || c.args == "--help") {
      // Help rows leave out empty and check a few landmarks instead, so the option descriptions
      // can be reworded without touching the table. rfind with position 0 tests for a prefix.
      EXPECT_EQ(r.out.rfind("Usage: hueprep [OPTION]... [CATALOGUE... [MAX_ERROR]]\n", 0), 0u)
          << r.out;
      EXPECT_NE(r.out.find("Exit status:"), std::string::npos);
      EXPECT_NE(r.out.find("--max-rows"), std::string::npos);
    } else {
      EXPECT_EQ(r.out, c.out);
    }
    // substr stops at the end of a shorter text, so too little on standard error is a plain
    // mismatch. Rows may give just the start of a long message.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    // An empty prefix matches anything, so rows that expect silence need this check: a stray
    // warning in a successful run fails here.
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(files(), c.files);
    // files() shows sub but not what is in it, so the two rows that write there, one with
    // --output= and one with -o joined to its value, are checked here.
    if (c.args.find("sub/out.dat") != std::string::npos) {
      // Both of those rows read cat.txt with a limit of 0.05, hence model_one.
      EXPECT_EQ(read_file(dir_ / "sub/out.dat"), model_one.var_dat);
      EXPECT_EQ(fs::directory_iterator(dir_ / "sub")->path().filename(), "out.dat");
    }
    // A billion rows at 32 bytes each make the 32 GB, while the bound is 32 MiB, about a
    // thousandth of it: touching the whole reservation would go far over. Sanitizer builds use
    // much more memory of their own, so the bound is left out there.
    if (c.args.find("--max-rows 1000000000") != std::string::npos) {
#if !defined(HUEPREP_SANITIZE)
      // 32 GB of rows reserved; memory follows the two rows used.
      EXPECT_LT(r.max_rss_kb, 32 * 1024);
#endif
    }
  }
}

}  // namespace
}  // namespace run_command_line_test
