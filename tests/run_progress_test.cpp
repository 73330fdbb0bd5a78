// End-to-end runs with the progress line: on a terminal of several widths,
// a dumb one, a log file, and as --progress and --no-progress ask.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "run_fixture.h"

namespace run_progress_test {
namespace {

using namespace hueprep_test;

// A reading that lasts over a second shows a progress line on standard error
// when that is a terminal (not a dumb one) or when --progress asks for it, and
// erases it; standard output is what it always is. The cases, which mostly
// wait for their catalogue, run at once, each in a directory of its own.
TEST_F(Run, ProgressLine) {
  const fs::path generated = root_ / "generated.cat";
  ASSERT_EQ(make_catalogue(4000, 9, generated), 0);
  fs::copy_file(generated, dir_ / "cat.txt");
  const run_result plain = run("cat.txt\n0.1\n");

  struct Case {
    const char* what;
    bool terminal;
    std::string env, args;
    bool shown;
    int columns = 80;
    int resized_to = 0;  // the width it is given after 0.5 s, when it changes
  } cases[] = {
      {"a terminal", true, "TERM=xterm", "", true},
      {"a terminal of 40 columns", true, "TERM=xterm", "", true, 40},
      {"a terminal of 200 columns", true, "TERM=xterm", "", true, 200},
      {"a terminal resized from 200 to 40 columns", true, "TERM=xterm", "", true, 200, 40},
      {"a dumb terminal", true, "TERM=dumb", "", false},
      {"a terminal, --no-progress", true, "TERM=xterm", "--no-progress", false},
      {"a file", false, "TERM=xterm", "", false},
      {"a file, --progress", false, "TERM=dumb", "--progress", true},
  };
  const std::size_t count = sizeof cases / sizeof cases[0];
  const auto place = [this](std::size_t k) { return root_ / ("case" + std::to_string(k)); };
  std::string all;
  for (std::size_t k = 0; k < count; ++k) {
    const Case& c = cases[k];
    const fs::path at = place(k);
    fs::create_directories(at / "work");
    fs::copy_file(generated, at / "work" / "cat.txt");
    const std::string fifo = (at / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The catalogue in ten pieces, 0.2 s apart: the reading lasts about
    // 2 s, and the progress line is refreshed several times.
    const std::string slow_writer =
        "{ for k in 0 1 2 3 4 5 6 7 8 9; do tail -c +$((k * 260000 + 1)) cat.txt | head -c 260000; "
        "sleep 0.2; done; } > '" +
        fifo + "' &";
    write_file(at / "answers", fifo + "\n0.1\n");
    std::string terminal_setup = "stty cols " + std::to_string(c.columns) + " rows 24;";
    if (c.resized_to != 0)
      terminal_setup += " (sleep 0.5; stty cols " + std::to_string(c.resized_to) + " < /dev/tty) &";
    const std::string inner =
        command_in(at / "work", terminal_setup + slow_writer,
                   "env " + c.env + " '" + hueprep_bin + "' " + c.args,
                   "< '" + (at / "answers").string() + "' > '" + (at / "out").string() + "'" +
                       (c.terminal ? "" : " 2> '" + (at / "errors").string() + "'"));
    write_file(at / "inner.sh", inner + "\n");
    all += "{ script -qec \"sh '" + (at / "inner.sh").string() + "'\" /dev/null < /dev/null > '" +
           (at / "terminal").string() + "'; echo $? > '" + (at / "status").string() + "'; } & ";
  }
  ASSERT_EQ(shell(all + "wait"), 0);

  for (std::size_t k = 0; k < count; ++k) {
    const Case& c = cases[k];
    const fs::path at = place(k);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_file(at / "status"), "0\n");
    const std::string shown = read_file(c.terminal ? at / "terminal" : at / "errors");
    if (!c.shown) {
      EXPECT_EQ(shown.find("hueprep: "), std::string::npos) << shown;
    } else if (c.terminal) {
      // One line rewritten in place, never as wide as the terminal, and
      // erased at the end.
      EXPECT_EQ(shown.rfind("\r\033[Khueprep: ", 0), 0u) << shown;
      EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << shown;
      std::vector<std::string> lines;
      for (std::size_t from = 0; (from = shown.find("\r\033[K", from)) != std::string::npos;) {
        from += 4;
        lines.push_back(shown.substr(from, shown.find("\r\033[K", from) - from));
      }
      lines.pop_back();  // the erasing
      ASSERT_GE(lines.size(), 2u) << shown;
      const int last_width = c.resized_to != 0 ? c.resized_to : c.columns;
      EXPECT_LT(lines.back().size(), static_cast<std::size_t>(last_width)) << shown;
      for (const auto& l : lines) {
        EXPECT_LT(l.size(), static_cast<std::size_t>(c.columns)) << l;
        EXPECT_EQ(l.find('\n'), std::string::npos) << l;
        EXPECT_NE(l.find(" lines"), std::string::npos) << l;  // kept at 40 columns
      }
      if (c.columns >= 200 && c.resized_to == 0) {
        EXPECT_NE(lines.front().find(" selected, "), std::string::npos) << shown;
      }
    } else {
      // Plain lines into a log file: no escape sequences.
      EXPECT_EQ(shown.rfind("hueprep: ", 0), 0u) << shown;
      EXPECT_EQ(shown.back(), '\n') << shown;
      EXPECT_EQ(shown.find_first_of("\r\033"), std::string::npos) << shown;
    }
    EXPECT_EQ(after_summary(read_file(at / "out")), after_summary(plain.out));
  }
}

// Of a plain catalogue and a compressed one, the text read is the plain
// one's bytes and the text the compressed one gave, and the line tells it.
TEST_F(Run, ProgressLineCountsTheTextOfEveryCatalogue) {
  ASSERT_EQ(make_catalogue(4000, 9, dir_ / "plain.txt"), 0);
  ASSERT_EQ(shell("cd '" + dir_.string() + "' && head -n 1000 plain.txt | gzip > small.gz"), 0);
  const std::uintmax_t plain_size = fs::file_size(dir_ / "plain.txt");
  const std::uintmax_t piece = fs::file_size(dir_ / "small.gz") / 10 + 1;
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  // The plain catalogue is read at once; the compressed one, from the FIFO,
  // in ten pieces 0.2 s apart, while the line is shown.
  const std::string slow_writer = "{ for k in 0 1 2 3 4 5 6 7 8 9; do tail -c +$((k * " +
                                  std::to_string(piece) + " + 1)) small.gz | head -c " +
                                  std::to_string(piece) + "; sleep 0.2; done; } > fifo &";
  const std::string inner =
      command_in(dir_, "stty cols 200 rows 24; " + slow_writer,
                 "env TERM=xterm '" + hueprep_bin + "' --threads=1 -e 0.1 plain.txt fifo", "> out");
  write_file(dir_ / "inner.sh", inner + "\n");
  ASSERT_EQ(shell("script -qec \"sh '" + (dir_ / "inner.sh").string() +
                  "'\" /dev/null < /dev/null > '" + (dir_ / "terminal").string() + "'"),
            0);
  EXPECT_EQ(read_file(dir_ / "out").rfind("# hueprep: Read    5000 records from 2 catalogues", 0),
            0u);
  const std::string shown = read_file(dir_ / "terminal");
  std::vector<std::string> lines;
  for (std::size_t from = 0; (from = shown.find("\r\033[K", from)) != std::string::npos;) {
    from += 4;
    lines.push_back(shown.substr(from, shown.find("\r\033[K", from) - from));
  }
  ASSERT_GE(lines.size(), 2u) << shown;
  lines.pop_back();  // the erasing
  for (const auto& l : lines) {
    const std::size_t at = l.find(" MB of text");
    ASSERT_NE(at, std::string::npos) << l;
    const std::size_t start = l.rfind(", ", at) + 2;
    EXPECT_GT(std::stod(l.substr(start, at - start)) * 1e6, static_cast<double>(plain_size)) << l;
  }
}

}  // namespace
}  // namespace run_progress_test
