#include "hueprep/outputs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string summary(std::int64_t read, std::int64_t selected, std::string_view name) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  hueprep::print_summary(out, read, selected, name);
  std::fclose(out);
  std::string s(text, size);
  std::free(text);
  return s;
}

// Counts fill seven columns as I7 does, and a larger count widens its field
// instead of turning into asterisks.
TEST(Summary, CountsTakeSevenColumnsOrMore) {
  struct Case {
    std::int64_t read, selected;
    std::string line;
  } cases[] = {
      {0, 0, "# hueprep: Read       0 records from c.txt, selected       0.\n"},
      {1000, 198, "# hueprep: Read    1000 records from c.txt, selected     198.\n"},
      {9'999'999, 9'999'999, "# hueprep: Read 9999999 records from c.txt, selected 9999999.\n"},
      {10'000'000, 1, "# hueprep: Read 10000000 records from c.txt, selected       1.\n"},
      {12'000'000'000, 300'000'000,
       "# hueprep: Read 12000000000 records from c.txt, selected 300000000.\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(summary(c.read, c.selected, "c.txt"), c.line);
  EXPECT_EQ(summary(1, 1, std::string_view("a\0b", 3)),
            std::string("# hueprep: Read       1 records from a\0b, selected       1.\n", 60));
}

}  // namespace
