// End-to-end runs of the dialogue: the questions asked on standard output,
// the answers read from standard input, and how a missing or wrong answer
// ends the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_fixture.h"

namespace run_dialogue_test {
namespace {

using namespace hueprep_test;

// Runs the built program once for each scripted standard input, in one scratch directory with a
// one-line catalogue written up front, and compares its status, standard error and standard output
// with the row's text. The rows share that directory, so the data file an earlier run may have
// left is removed before the next one starts. A failing row must match its output whole and leave
// no var.dat; a successful row must leave one.
const std::string worked_example = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03");

TEST_F(Run, DialogueFailuresAndNames) {
  write_file(dir_ / "cat.txt", worked_example);
  const std::string summary_cat =
      "# hueprep: Read       1 records from cat.txt, selected       1.\n";
  const std::string why = "hueprep: standard input: ";
  const std::string stdin_taken = " # hueprep: Error reading file /dev/stdin.\n";
  const std::string stdin_why =
      "hueprep: /dev/stdin: the standard input the dialogue was answered on: a catalogue read "
      "from standard input needs its name and MAX_ERROR on the command line\n";
  struct Case {
    std::string input, out;
    int status;
    std::string err, args = "";
  } cases[] = {
      {"", prompt_name + input_failure, 1, why + "no catalogue name (the input ended)\n"},
      {"cat.txt\n", prompts + input_failure, 1, why + "no maximum error (the input ended)\n"},
      {"cat.txt\nabc\n", prompts + input_failure, 1, why + "the maximum error is not a number\n"},
      {"cat.txt\n\n  \n", prompts + input_failure, 1, why + "no maximum error (the input ended)\n"},
      {"nope   \n0.1\n", prompts + " # hueprep: Error reading file nope.\n", 1,
       "hueprep: nope: No such file or directory\n"},
      {"cat.txt   \n\n\n 0.05 trailing words\n", prompts + summary_cat, 0, ""},
      {"cat.txt\n0.05", prompts + summary_cat, 0, ""},
      // Standard input named as the catalogue after an answer was read
      // from it: the bytes after the answers are not the catalogue's.
      {"0.05\n" + worked_example, prompt_error + stdin_taken, 1, stdin_why, "/dev/stdin"},
      {"/dev/stdin\n" + worked_example, prompt_name + stdin_taken, 1, stdin_why, "-e 0.05"},
      {"/dev/stdin\n0.05\n" + worked_example, prompts + stdin_taken, 1, stdin_why},
      // With both answers on the command line it is read.
      {worked_example, "# hueprep: Read       1 records from /dev/stdin, selected       1.\n", 0,
       "", "/dev/stdin 0.05"},
  };
  for (const auto& c : cases) {
    fs::remove(dir_ / "var.dat");
    const run_result r = run(c.input, "", "", c.args);
    EXPECT_EQ(r.status, c.status) << c.input;
    EXPECT_EQ(r.err, c.err) << c.input;
    if (c.status != 0) {
      EXPECT_EQ(r.out, c.out) << c.input;
      EXPECT_FALSE(fs::exists(dir_ / "var.dat")) << c.input;
    } else {
      EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.input;
      EXPECT_TRUE(fs::exists(dir_ / "var.dat")) << c.input;
    }
  }
}

}  // namespace
}  // namespace run_dialogue_test
