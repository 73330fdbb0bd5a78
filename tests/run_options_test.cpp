// End-to-end runs of the options that say how to read the catalogue: the
// maximum error on the command line. Each table row gives the command
// line, all of standard output, the start of standard error (all of it when
// empty), the exit status and the files left in the working directory.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace {

using namespace hueprep_test;

const std::string usage =
    "Usage: hueprep [OPTION]... [CATALOGUE [MAX_ERROR]]\n"
    "Try 'hueprep --help' for more information.\n";

struct option_case {
  std::string args, out, err;
  int status;
  std::set<std::string> files;
};

class Options : public Run {
 protected:
  void expect_cases(const std::vector<option_case>& cases, const std::string& input = "") {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.args);
      fs::remove(dir_ / "var.dat");
      fs::remove(dir_ / "ids");
      const run_result r = run(input, "", "", c.args);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
      if (c.err.empty()) {
        EXPECT_EQ(r.err, "");
      }
      EXPECT_EQ(files(), c.files);
    }
  }
};

// The worked example, selected from a maximum error of 0.0425, and an object
// selected from 0.054.
const std::string near = line("20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03");
const std::string far = line("21.3 .05 20.1 .02 19.2 .02 18.9 .02 18.7 .04");

std::string not_plain(const std::string& text) {
  return "hueprep: MAX_ERROR must be a plain non-negative decimal number, such as 0.1 or 1e-2, "
         "not '" +
         text + "'\n" + usage;
}

std::string not_number(const std::string& text) {
  return "hueprep: MAX_ERROR is not a number: '" + text + "'\n" + usage;
}

// MAX_ERROR on the command line is a plain non-negative decimal; any other
// number free-format reading would take (a sign, NaN, Inf, a decimal comma,
// blanks, a second number) is a usage error, as text that is no number is.
TEST_F(Options, MaxErrorIsAPlainDecimal) {
  const std::string catalogue = near + far;
  write_file(dir_ / "cat.txt", catalogue);
  auto console = [&catalogue](float max_error) {
    return reference_run(catalogue, "cat.txt", max_error).console;
  };
  const std::set<std::string> cat = {"cat.txt"}, written = {"cat.txt", "var.dat"};
  const std::string none_selected = "hueprep: warning: no object was selected (maximum error 0)\n";
  expect_cases({
      {"cat.txt 0.05", console(0.05f), "", 0, written},
      {"cat.txt .1", console(0.1f), "", 0, written},
      {"cat.txt 1.", console(1.0f), "", 0, written},
      {"cat.txt 000.0500", console(0.05f), "", 0, written},
      {"cat.txt 5e-2", console(0.05f), "", 0, written},
      {"cat.txt 5E-2", console(0.05f), "", 0, written},
      {"cat.txt 0.5e-1", console(0.05f), "", 0, written},
      {"cat.txt 5d-2", console(0.05f), "", 0, written},
      {"cat.txt 5D-2", console(0.05f), "", 0, written},
      {"cat.txt 1e+0", console(1.0f), "", 0, written},
      {"cat.txt 0", console(0.0f), none_selected, 0, written},
      // Read as the dialogue reads it: beyond the singles, an infinity.
      {"cat.txt 1E39", console(std::numeric_limits<float>::infinity()), "", 0, written},
      {"cat.txt nan", "", not_plain("nan"), 2, cat},
      {"cat.txt NaN", "", not_plain("NaN"), 2, cat},
      {"cat.txt inf", "", not_plain("inf"), 2, cat},
      {"cat.txt Infinity", "", not_plain("Infinity"), 2, cat},
      {"cat.txt 0,1", "", not_plain("0,1"), 2, cat},
      {"cat.txt 0,", "", not_plain("0,"), 2, cat},
      {"cat.txt +0.1", "", not_plain("+0.1"), 2, cat},
      {"-- cat.txt -0.1", "", not_plain("-0.1"), 2, cat},
      {"-- cat.txt -0", "", not_plain("-0"), 2, cat},
      {"cat.txt ' 0.1'", "", not_plain(" 0.1"), 2, cat},
      {"cat.txt '0.1 '", "", not_plain("0.1 "), 2, cat},
      {"cat.txt '0.1 0.2'", "", not_plain("0.1 0.2"), 2, cat},
      {"cat.txt '0.05 words'", "", not_plain("0.05 words"), 2, cat},
      {"cat.txt .", "", not_number("."), 2, cat},
      {"cat.txt e5", "", not_number("e5"), 2, cat},
      {"cat.txt 1e", "", not_number("1e"), 2, cat},
      {"cat.txt 1e+-2", "", not_number("1e+-2"), 2, cat},
      {"cat.txt 1.2.3", "", not_number("1.2.3"), 2, cat},
      {"cat.txt 0x1p-3", "", not_number("0x1p-3"), 2, cat},
      {"cat.txt ''", "", not_number(""), 2, cat},
  });
}

// What the command line takes, it reads as the dialogue does: the decimal
// rounded once to the nearest single. The value shows in the messages
// that name it (the shortest decimal that reads back as it): too many
// objects for --max-rows 1, or none selected.
TEST_F(Options, MaxErrorReadsAsInTheDialogue) {
  const std::string precise = line("20.0 .001 19.0 .001 18.5 .001 18.3 .001 18.2 .001");
  write_file(dir_ / "cat.txt", precise + precise);
  const std::string too_many = " # hueprep: Too many selected objects: the tables hold 1 rows.\n";
  auto passing = [](const std::string& shown) {
    return "hueprep: 2 objects pass a maximum error of " + shown +
           "; give a smaller maximum error, or --max-rows 2 or more\n";
  };
  auto none = [](const std::string& shown) {
    return "hueprep: warning: no object was selected (maximum error " + shown + ")\n";
  };
  struct Case {
    std::string text, err;
  } cases[] = {
      {"0.1", passing("0.1")},
      {"1D-1", passing("0.1")},
      {".1e0", passing("0.1")},
      {"0.1000000001", passing("0.1")},
      {"16777217", passing("16777216")},
      // Above the midpoint between 1 and the next single by less than half
      // a double's step: through a double, it would be the midpoint, and 1.
      {"1.0000000596046448", passing("1.0000001")},
      {"1.0000000596046447", passing("1")},
      {"3.4028235E38", passing("3.4028235e+38")},
      {"1E39", passing("inf")},
      {"0.001", none("0.001")},
      {"14E-46", none("1e-45")},
      {"7E-46", none("0")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const run_result given = run("", "", "", "--max-rows 1 cat.txt " + c.text);
    const run_result asked = run(c.text + "\n", "", "", "--max-rows 1 cat.txt");
    EXPECT_EQ(given.err, c.err);
    EXPECT_EQ(asked.err, given.err);
    EXPECT_EQ(asked.out, prompt_error + given.out);
    EXPECT_EQ(asked.status, given.status);
    if (c.err.rfind("hueprep: 2 objects", 0) == 0) {
      EXPECT_EQ(given.status, 1);
      EXPECT_EQ(given.out, too_many);
    } else {
      EXPECT_EQ(given.status, 0);
    }
  }
}

}  // namespace
