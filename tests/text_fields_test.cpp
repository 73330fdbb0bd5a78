// The fields of the plain-text tables: a line split at blanks, with quotes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hueprep/formats/whitespace/blank_split.h"

namespace {

TEST(TextFields, SplitAtBlanks) {
  struct Case {
    const char* line;
    bool complete;
    std::vector<std::string> fields;
  } cases[] = {
      {"a b  c", true, {"a", "b", "c"}},
      {"\t a\tb \r", true, {"a", "b"}},
      {"", true, {}},
      {"   ", true, {}},
      {"1 \"a b\" 2", true, {"1", "a b", "2"}},
      {"\"\" x", true, {"", "x"}},
      {"\"say \"\"hi\"\"\" \"a\"\"\"", true, {"say \"hi\"", "a\""}},
      {"1 \"open", false, {}},
      {"\"a\"\"", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string_view> fields;
    std::string scratch;
    ASSERT_EQ(hueprep::whitespace::split_blanks(c.line, fields, scratch), c.complete);
    if (!c.complete) continue;
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), c.fields);
  }
}

}  // namespace
