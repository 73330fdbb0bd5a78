#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "hueprep/output/report.h"

namespace outputs_test {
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

// The bytes write_var_dat gives a new file written `how`, or "" when it
// fails.
std::string var_dat(const hueprep::colour_tables& tables, std::int64_t n,
                    hueprep::var_dat_writes how) {
  char name[] = "/tmp/var_dat_test.XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  const bool written = hueprep::write_var_dat(fd, tables, n, how);
  std::string bytes;
  char buffer[1 << 16];
  ssize_t got;
  while (written && (got = pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()))) > 0)
    bytes.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  unlink(name);
  return bytes;
}

// Written in two halves at once, var.dat is the same file as written in
// order, whatever the count of rows against the halves' boundary, and
// whatever the fields (asterisks, NaN, negative zero).
TEST(VarDat, TwoHalvesMakeTheFileOfOneWriter) {
  const std::int64_t rows = 100001;
  hueprep::colour_tables tables(rows);
  std::mt19937 rng(5);
  std::normal_distribution<float> normal(0.0f, 0.4f);
  const float odd[] = {NAN, -0.0f, 12345678.0f, -1000.0f, 0.00005f, -0.00005f};
  for (std::int64_t k = 0; k < rows; ++k)
    for (int j = 0; j < 4; ++j) {
      tables.colours[k][j] = k % 97 == 0 ? odd[(k / 97 + j) % 6] : normal(rng);
      tables.errors[k][j] = std::fabs(normal(rng)) * 0.1f;
    }
  for (const std::int64_t n : {std::int64_t{0}, std::int64_t{1}, std::int64_t{32767},
                               std::int64_t{32768}, std::int64_t{32769}, rows}) {
    SCOPED_TRACE(n);
    const std::string in_order = var_dat(tables, n, hueprep::var_dat_writes::in_order);
    EXPECT_EQ(in_order.size(), 161 + static_cast<std::size_t>(n) * 85);  // header, rows
    EXPECT_EQ(var_dat(tables, n, hueprep::var_dat_writes::in_two_halves), in_order);
  }
  // A failed write fails the whole, with its errno.
  const int read_only = open("/dev/null", O_RDONLY);
  EXPECT_FALSE(
      hueprep::write_var_dat(read_only, tables, rows, hueprep::var_dat_writes::in_two_halves));
  EXPECT_EQ(errno, EBADF);
  close(read_only);
}

}  // namespace
}  // namespace outputs_test
