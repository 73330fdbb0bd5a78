// The temporary files of replacement files when a signal ends the process:
// every one then open is removed, however many the run opened, and the
// process ends by the same signal.
#include "hueprep/output/replacement_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using hueprep::replacement_file;

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// In a child process: opens `count` replacement files in `dir`, commits the
// third and discards the fifth (links taken out of the list's middle), then
// sends itself `signal`. The child's exit status says what went wrong
// before the signal; if the signal is ignored, it exits with 0.
int child_status(const fs::path& dir, int count, int signal, bool ignored) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (ignored) std::signal(signal, SIG_IGN);
    std::vector<std::unique_ptr<replacement_file>> files;
    for (int k = 0; k < count; ++k) {
      char name[16];
      std::snprintf(name, sizeof name, "f%d", k);
      files.push_back(std::make_unique<replacement_file>((dir / name).string()));
      if (!files.back()->create()) ::_exit(2);
    }
    if (!files[2]->commit()) ::_exit(3);
    files[4]->discard();
    std::raise(signal);
    ::_exit(0);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(ReplacementFile, ASignalRemovesEveryTemporaryFile) {
  struct Case {
    int signal;
    int count;
    bool ignored = false;  // when the program started
  } cases[] = {
      {SIGTERM, 6}, {SIGINT, 9}, {SIGHUP, 5}, {SIGPIPE, 6}, {SIGHUP, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.ignored ? ", ignored" : ""));
    char pattern[] = "/tmp/hueprep-replacement-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    const int status = child_status(dir, c.count, c.signal, c.ignored);
    std::set<std::string> left = names_in(dir);
    if (c.ignored) {
      // The signal did nothing; the files are the child's, unremoved.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_EQ(left.size(), static_cast<std::size_t>(c.count) - 1);
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
      EXPECT_EQ(left, std::set<std::string>{"f2"});
    }
    fs::remove_all(dir);
  }
}

}  // namespace
