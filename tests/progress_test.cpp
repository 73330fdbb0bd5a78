#include "hueprep/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

std::string contents(std::FILE* f) {
  std::string s(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  s.resize(std::fread(s.data(), 1, s.size(), f));
  return s;
}

// For a compressed catalogue the percentage counts compressed bytes against
// the file's size, and the text they gave is shown beside them.
TEST(Progress, ShowsPercentOfAKnownSizeAfterASecondAndErasesItself) {
  struct Case {
    std::uint64_t file_bytes, text_bytes;
    std::string start;
  } cases[] = {
      {500'000'000, 500'000'000,
       "\r\033[Khueprep:  25% 500.0 MB of 2.00 GB, 1234 lines, 56 selected, "},
      {500'000'000, 3'100'000'000,
       "\r\033[Khueprep:  25% 500.0 MB of 2.00 GB, 3.10 GB of text, 1234 lines, 56 selected, "},
  };
  for (const auto& c : cases) {
    std::FILE* terminal = std::tmpfile();
    const std::int64_t lines = 1234, selected = 56;
    {
      hueprep::progress shown(lines, selected, 2'000'000'000, terminal);
      shown.update(1'000'000, 1'000'000);
      EXPECT_EQ(std::ftell(terminal), 0);  // nothing in the first second
      std::this_thread::sleep_for(std::chrono::milliseconds(1100));
      shown.update(c.file_bytes, c.text_bytes);
    }
    const std::string text = contents(terminal);
    EXPECT_EQ(text.rfind(c.start, 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K") << text;
    std::fclose(terminal);
  }
}

}  // namespace
