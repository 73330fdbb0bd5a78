/*
 * Checks progress reporting in two layers: the text made from a set of figures for a given width,
 * and the object that decides when such text goes to a stream. The first test compares exact lines
 * from a table and needs neither clock nor stream. The second lets a progress object write to a
 * temporary file, sleeps past its quiet first second, and reads the file back once the object is
 * gone.
 */
#include "hueprep/progress/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "hueprep/progress/progress_line.h"

namespace progress_test {
namespace {

using hueprep::progress_figures;

// The length comes from the stream's position, so the stream must stand at its end, as it does
// after writing. The rewind is also what allows reading after writing on the same stream.
std::string contents(std::FILE* f) {
  std::string s(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  s.resize(std::fread(s.data(), 1, s.size(), f));
  return s;
}

// A compressed catalogue of known size, half read, after 10 s.
constexpr progress_figures compressed{.file_bytes = 500'000'000,
                                      .text_bytes = 3'100'000'000,
                                      .total_bytes = 2'000'000'000,
                                      .lines = 1234567,
                                      .selected = 56789,
                                      .seconds = 10};

// The line fits its width, dropping the least useful fields first; the
// percentage stays longest.
TEST(ProgressLine, FitsTheWidthDroppingTheLeastUsefulFieldsFirst) {
  // The rate is that of the text, not of the compressed bytes: 3.1 GB in 10 s is 310 MB/s. Without
  // the rate the compressed line takes 65 characters, so it fits a width of 66, while at 64 the
  // byte counts must go too. At 10 even the percentage is cut off. Where the total is not given,
  // there is no percentage.
  struct Case {
    progress_figures figures;
    std::size_t width;
    std::string line;
  } cases[] = {
      {compressed, 200,
       "hueprep:  25%, 500.0 MB of 2.00 GB, 3.10 GB of text, 1234567 lines, 56789 selected, "
       "310.0 MB/s"},
      {compressed, 79,
       "hueprep:  25%, 500.0 MB of 2.00 GB, 1234567 lines, 56789 selected, 310.0 MB/s"},
      {compressed, 66, "hueprep:  25%, 500.0 MB of 2.00 GB, 1234567 lines, 56789 selected"},
      {compressed, 64, "hueprep:  25%, 1234567 lines, 56789 selected"},
      {compressed, 39, "hueprep:  25%, 1234567 lines"},
      {compressed, 20, "hueprep:  25%"},
      {compressed, 10, "hueprep:  "},
      {{.file_bytes = 3'000'000, .text_bytes = 3'000'000, .lines = 7, .selected = 2, .seconds = 1},
       200,
       "hueprep: 3.0 MB, 7 lines, 2 selected, 3.0 MB/s"},
      {{.file_bytes = 3'000'000,
        .text_bytes = 3'000'000,
        .lines = 7,
        .selected = 2,
        .seconds = 1,
        .unit = "rows"},
       200,
       "hueprep: 3.0 MB, 7 rows, 2 selected, 3.0 MB/s"},
      // A survey: the catalogues done go with the percentage, and as long.
      {{.file_bytes = 500'000'000,
        .text_bytes = 500'000'000,
        .total_bytes = 2'000'000'000,
        .lines = 1234567,
        .selected = 56789,
        .seconds = 10,
        .unit = "records",
        .catalogues = 3386,
        .catalogues_done = 12},
       200,
       "hueprep:  25%, 500.0 MB of 2.00 GB, 12/3386 catalogues, 1234567 records, 56789 selected, "
       "50.0 MB/s"},
      {{.file_bytes = 500'000'000,
        .text_bytes = 500'000'000,
        .total_bytes = 2'000'000'000,
        .lines = 1234567,
        .selected = 56789,
        .unit = "records",
        .catalogues = 3386,
        .catalogues_done = 12},
       60,
       "hueprep:  25%, 12/3386 catalogues, 1234567 records"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const std::string line = hueprep::progress_text(c.figures, c.width);
    EXPECT_EQ(line, c.line);
    // Also catches an expected line in the table that is wider than its own width.
    EXPECT_LE(line.size(), c.width);
  }
}

// Shown after a second; into a file, as plain lines that need no erasing.
TEST(Progress, IntoAFileAsPlainLinesAfterASecond) {
  std::FILE* log = std::tmpfile();
  const std::int64_t lines = 1234, selected = 56;
  {
    // The inner scope ends the object before the file is read, so whatever its destructor writes
    // is checked as well.
    hueprep::progress shown(lines, selected, 2'000'000'000, log);
    shown.update(1'000'000, 1'000'000);
    EXPECT_EQ(std::ftell(log), 0);  // nothing in the first second
    // The sleep passes the one-second mark with 100 ms to spare.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    shown.update(500'000'000, 500'000'000);
    shown.update(600'000'000, 600'000'000);  // too soon after the last
  }
  const std::string text = contents(log);
  // rfind from position 0 is a test of the prefix. The rate that follows depends on the time
  // really elapsed, so it is left out of the comparison.
  EXPECT_EQ(text.rfind("hueprep:  25%, 500.0 MB of 2.00 GB, 1234 lines, 56 selected, ", 0), 0u)
      << text;
  // The first newline is the last character, hence exactly one line: the update at 600 MB added
  // none.
  EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
  EXPECT_EQ(text.find_first_of("\r\033"), std::string::npos) << text;
  std::fclose(log);
}

}  // namespace
}  // namespace progress_test
