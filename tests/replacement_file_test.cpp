// The temporary files of replacement files when a signal ends the process:
// every one then open is removed, however many the run opened, and the
// process ends by the same signal -- sent, or a crash's, a stack overflow's
// in any thread among them.
#include "hueprep/output/replacement_file.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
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

#include "hueprep/base/threads.h"

namespace replacement_file_test {
namespace {

namespace fs = std::filesystem;
using hueprep::replacement_file;

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// How the child ends: by a signal it sends itself, or by a crash of its
// own, in its main thread or in a side thread.
enum class ending { raised, fault, stack_overflow, stack_overflow_beside, abort };

volatile int never = -1;  // a depth the recursion never reaches

// Recursion that only a stack overflow ends, each frame a kilobyte.
[[gnu::noinline]] int deeper(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth == never) return 0;
  return deeper(depth + 1) + frame[0];
}

// A write to a page that may not be written: SIGSEGV from the processor.
void write_to_protected_page() {
  void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) ::_exit(4);
  *static_cast<volatile char*>(page) = 1;
}

// In a child process: opens `count` replacement files in `dir`, commits the
// third and discards the fifth (links taken out of the list's middle), then
// ends as `how` says. The child's exit status says what went wrong before
// that; if the signal is ignored, it exits with 0.
int child_status(const fs::path& dir, int count, ending how, int signal, bool ignored) {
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
    switch (how) {
      case ending::raised:
        std::raise(signal);
        break;
      case ending::fault:
        write_to_protected_page();
        break;
      case ending::stack_overflow:
        deeper(0);
        break;
      case ending::stack_overflow_beside: {
        auto overflow = [] { deeper(0); };
        hueprep::side_thread beside;
        if (!beside.start(overflow)) ::_exit(5);
        beside.wait();
        break;
      }
      case ending::abort:
        std::abort();
    }
    ::_exit(0);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(ReplacementFile, ASignalRemovesEveryTemporaryFile) {
  struct Case {
    const char* what;
    ending how;
    int signal;
    int count = 6;
    bool ignored = false;  // when the program started
  } cases[] = {
      {"TERM", ending::raised, SIGTERM},
      {"INT, nine files", ending::raised, SIGINT, 9},
      {"HUP, five files", ending::raised, SIGHUP, 5},
      {"PIPE", ending::raised, SIGPIPE},
      {"XFSZ", ending::raised, SIGXFSZ},
      {"ALRM", ending::raised, SIGALRM},
      {"USR1", ending::raised, SIGUSR1},
      {"SYS", ending::raised, SIGSYS},
      {"HUP ignored from the start", ending::raised, SIGHUP, 6, true},
      {"SEGV sent", ending::raised, SIGSEGV},
      {"SEGV sent, ignored from the start", ending::raised, SIGSEGV, 6, true},
      {"BUS sent", ending::raised, SIGBUS},
      {"FPE sent", ending::raised, SIGFPE},
      {"ILL sent", ending::raised, SIGILL},
      {"a write to a read-only page", ending::fault, SIGSEGV},
      {"a stack overflow", ending::stack_overflow, SIGSEGV},
      {"a stack overflow in a side thread", ending::stack_overflow_beside, SIGSEGV},
      {"abort()", ending::abort, SIGABRT},
      {"abort(), ABRT ignored from the start", ending::abort, SIGABRT, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char pattern[] = "/tmp/hueprep-replacement-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    const int status = child_status(dir, c.count, c.how, c.signal, c.ignored);
    const std::set<std::string> left = names_in(dir);
    if (c.ignored && c.signal == SIGHUP) {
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

// Another process's temporary file, watched: a signal that ends this one
// removes it too, while it is watched, and only then.
TEST(ReplacementFile, ASignalRemovesTheWatchedFilesOfOtherProcesses) {
  char pattern[] = "/tmp/hueprep-replacement-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  for (const char* name : {"theirs.tmp1", "dropped.tmp2", "kept"})
    std::fclose(std::fopen((dir / name).c_str(), "w"));
  const pid_t child = ::fork();
  if (child == 0) {
    const hueprep::watched_temporary theirs((dir / "theirs.tmp1").string());
    { const hueprep::watched_temporary dropped((dir / "dropped.tmp2").string()); }
    std::raise(SIGTERM);
    ::_exit(0);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"dropped.tmp2", "kept"}));
  fs::remove_all(dir);
}

// Files committed together: a signal that ends the process while they are
// put in place, sent by another process at any moment, leaves all of them
// new or all of them old, never some of each, and no temporary file. Many
// files, so that the renames take long enough for the signal to fall
// among them.
TEST(ReplacementFile, FilesCommittedTogetherAreAllNewOrAllOld) {
  constexpr int files = 300;
  int mixed = 0, all_new = 0, all_old = 0;
  for (int trial = 0; trial < 24; ++trial) {
    char pattern[] = "/tmp/hueprep-replacement-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    for (int k = 0; k < files; ++k) {
      std::FILE* f = std::fopen((dir / ("f" + std::to_string(k))).c_str(), "w");
      std::fputs("old", f);
      std::fclose(f);
    }
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      std::vector<std::unique_ptr<replacement_file>> made;
      std::vector<replacement_file*> all;
      for (int k = 0; k < files; ++k) {
        made.push_back(
            std::make_unique<replacement_file>((dir / ("f" + std::to_string(k))).string()));
        if (!made.back()->create() || ::write(made.back()->descriptor(), "new", 3) != 3) ::_exit(2);
        all.push_back(made.back().get());
      }
      if (::write(ready[1], "r", 1) != 1) ::_exit(3);
      if (replacement_file::commit_all(all.data(), all.size()) != all.size()) ::_exit(4);
      ::_exit(0);
    }
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::usleep(static_cast<useconds_t>(trial * 150));  // from before the renames to after them
    ::kill(child, SIGTERM);
    int status = -1;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    int now_new = 0;
    for (int k = 0; k < files; ++k) {
      std::FILE* f = std::fopen((dir / ("f" + std::to_string(k))).c_str(), "r");
      char text[4] = {};
      ASSERT_NE(f, nullptr);
      ASSERT_EQ(std::fread(text, 1, 3, f), 3u);
      std::fclose(f);
      now_new += std::string(text) == "new";
    }
    EXPECT_EQ(names_in(dir).size(), static_cast<std::size_t>(files)) << "a temporary file left";
    mixed += now_new != 0 && now_new != files;
    all_new += now_new == files;
    all_old += now_new == 0;
    fs::remove_all(dir);
  }
  EXPECT_EQ(mixed, 0) << all_new << " all new, " << all_old << " all old";
}

// A file replaced keeps its permissions, as one written in place would; a
// new one has those a plain create gives (0666 less the umask).
TEST(ReplacementFile, KeepsThePermissionsOfTheFileItReplaces) {
  char pattern[] = "/tmp/hueprep-replacement-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  const mode_t mask = ::umask(022);
  struct Case {
    const char* what;
    int old_mode;  // -1: no file there before
    int mode;
  } cases[] = {
      {"none before", -1, 0644},
      {"private", 0600, 0600},
      {"group-readable", 0640, 0640},
      {"read-only", 0444, 0444},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir / "var.dat";
    fs::remove(path);
    if (c.old_mode >= 0) {
      std::fclose(std::fopen(path.c_str(), "w"));
      ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.old_mode)), 0);
    }
    replacement_file file(path.string());
    ASSERT_TRUE(file.create());
    ASSERT_EQ(::write(file.descriptor(), "new\n", 4), 4);
    ASSERT_TRUE(file.commit());
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(c.mode));
  }
  ::umask(mask);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace replacement_file_test
