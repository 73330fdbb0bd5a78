#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "hueprep/progress.h"

namespace {

std::string contents(std::FILE* f) {
  std::string s(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  s.resize(std::fread(s.data(), 1, s.size(), f));
  return s;
}

TEST(Progress, ShowsPercentOfAKnownSizeAfterASecondAndErasesItself) {
  std::FILE* terminal = std::tmpfile();
  hueprep::catalogue_counts counts{1234, 56};
  {
    hueprep::progress shown(counts, 2'000'000'000, terminal);
    shown.update(1'000'000);
    EXPECT_EQ(std::ftell(terminal), 0);  // nothing in the first second
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    shown.update(500'000'000);
  }
  const std::string text = contents(terminal);
  EXPECT_EQ(text.rfind("\r\033[Khueprep:  25% 500.0 MB of 2.00 GB, 1234 lines, 56 selected, ", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K") << text;
  std::fclose(terminal);
}

}  // namespace
