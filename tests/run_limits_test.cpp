// End-to-end runs at the limits a system sets on a run: a limit on its
// address space (RLIMIT_AS, `ulimit -v`), under which a run gives the
// unlimited run's results or fails with its reason, never by a signal, and
// leaves no temporary file; and the signals that end a run -- a crash's
// among them -- after which no temporary file is left and every previous
// output is as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace {

using namespace hueprep_test;

// astropy, as Debian installs it: not whatever python3 comes first on PATH.
constexpr const char* python = "/usr/bin/python3";

// Whether any of `names` is a run's temporary file (NAME.tmpPID.N).
bool holds_temporary(const std::set<std::string>& names) {
  for (const std::string& name : names)
    if (name.find(".tmp") != std::string::npos) return true;
  return false;
}

class Limits : public Run {
 protected:
  // Starts the program in the working directory with `args`, standard
  // input empty, standard output and error into files beside it.
  pid_t start(const std::vector<std::string>& args) {
    std::vector<std::string> words{HUEPREP_BIN};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string dir = dir_.string(), out = (root_ / "stdout").string(),
                      err = (root_ / "stderr").string();
    const pid_t child = ::fork();
    if (child == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (::chdir(dir.c_str()) != 0 || in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 ||
          ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0)
        ::_exit(99);
      ::execv(argv[0], argv.data());
      ::_exit(98);
    }
    return child;
  }

  // cat.txt, and the same values as a gzipped CasJobs CSV and a gzipped
  // DR16Q-style FITS table (tests/tables/make_tables.py).
  void make_catalogues() {
    ASSERT_EQ(make_catalogue(3000, 37, dir_ / "cat.txt"), 0);
    ASSERT_EQ(shell(std::string(python) + " '" TABLES_SCRIPT "' '" + (dir_ / "cat.txt").string() +
                    "' '" + dir_.string() + "'"),
              0);
    ASSERT_EQ(shell("cd '" + dir_.string() +
                    "' && gzip -c casjobs.csv > x.csv.gz && gzip -c dr16q.fits > x.fits.gz"),
              0);
  }
};

// Each command line at each limit, from below what the tables need to more
// than the run needs: the unlimited run's output and files, or status 1
// with the reason on standard error and every previous output as it was.
TEST_F(Limits, UnderAMemoryLimitARunSucceedsOrFailsWithItsReason) {
#if defined(HUEPREP_SANITIZE)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, beyond any limit";
#endif
  make_catalogues();
  struct Case {
    const char* what;
    std::string args;
    std::vector<std::string> outputs;  // the files the run writes, var.dat first
  } cases[] = {
      {"fixed columns, every output file",
       "--ids ids --components comp --pca --plot p.svg cat.txt 0.1",
       {"var.dat", "ids", "comp", "p.svg"}},
      {"gzipped CSV, a PNG plot", "--plot p.png x.csv.gz 0.1", {"var.dat", "p.png"}},
      {"gzipped FITS", "--ids ids x.fits.gz 0.1", {"var.dat", "ids"}},
  };
  const int limits_mb[] = {30, 32, 33, 34, 35, 36, 38, 40,  44,
                           48, 52, 56, 60, 64, 72, 80, 100, 128};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const run_result unlimited = run("", "", "", c.args);
    ASSERT_EQ(unlimited.status, 0) << unlimited.err;
    std::map<std::string, std::string> results;
    for (const std::string& file : c.outputs) results[file] = read_file(dir_ / file);
    bool succeeded = false, failed = false;
    for (const int limit : limits_mb) {
      SCOPED_TRACE(std::to_string(limit) + " MB");
      for (const std::string& file : c.outputs) write_file(dir_ / file, "previous " + file + "\n");
      const run_result r = run("", "ulimit -v " + std::to_string(limit * 1024) + " &&", "", c.args);
      ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status << "\n" << r.err;
      if (r.status == 0) {
        succeeded = true;
        EXPECT_EQ(r.out, unlimited.out);
        EXPECT_EQ(r.err, unlimited.err);
        for (const std::string& file : c.outputs) EXPECT_EQ(read_file(dir_ / file), results[file]);
      } else {
        failed = true;
        // One line of reason, in the program's own words; on standard
        // output what the run had printed, and the failure's line if the
        // step that failed has one.
        EXPECT_EQ(r.err.rfind("hueprep: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        const std::size_t failure = r.out.find(" # hueprep: Error ");
        const std::string printed = r.out.substr(0, failure);
        EXPECT_EQ(unlimited.out.substr(0, printed.size()), printed);
        if (failure != std::string::npos) {
          EXPECT_EQ(r.out.find('\n', failure), r.out.size() - 1) << r.out;
        }
        for (const std::string& file : c.outputs)
          EXPECT_EQ(read_file(dir_ / file), "previous " + file + "\n");
      }
      EXPECT_FALSE(holds_temporary(files()));
    }
    // The limits reach from failure to success.
    EXPECT_TRUE(failed);
    EXPECT_TRUE(succeeded);
  }
}

// The thread of `pid` blocked in read(2), once there is one: its id, or 0
// after ten seconds.
pid_t reading_thread(pid_t pid) {
  for (int wait = 0; wait < 10000; ++wait) {
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
      const std::string call = read_file(task.path() / "syscall");
      if (call.rfind("0 ", 0) == 0) return std::stoi(task.path().filename().string());
    }
    ::usleep(1000);
  }
  return 0;
}

// A run blocked reading its catalogue from a FIFO, its four temporary files
// made, is sent a signal: it ends by that signal, and leaves the previous
// outputs as they were and no temporary file. The crash signals are sent to
// the thread that reads, as a crash there would raise them; with a gzipped
// catalogue that is the decompression's own thread.
TEST_F(Limits, ASignalLeavesThePreviousOutputsAndNoTemporaryFile) {
  ASSERT_EQ(make_catalogue(200, 41, dir_ / "cat.txt"), 0);
  const std::string text = read_file(dir_ / "cat.txt");
  ASSERT_EQ(shell("cd '" + dir_.string() + "' && gzip -c cat.txt > cat.gz"), 0);
  const std::string gzipped = read_file(dir_ / "cat.gz");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const std::vector<std::string> outputs = {"var.dat", "ids", "comp", "p.svg"};
  struct Case {
    const char* what;
    int signal;
    const std::string& catalogue;
  } cases[] = {
      {"SEGV", SIGSEGV, text}, {"BUS", SIGBUS, text},
      {"ABRT", SIGABRT, text}, {"FPE", SIGFPE, text},
      {"ILL", SIGILL, text},   {"SEGV, gzipped", SIGSEGV, gzipped},
      {"TERM", SIGTERM, text}, {"HUP, gzipped", SIGHUP, gzipped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& file : outputs) write_file(dir_ / file, "previous " + file + "\n");
    const pid_t pid =
        start({"--ids", "ids", "--components", "comp", "--plot", "p.svg", "fifo", "0.1"});
    ASSERT_GT(pid, 0);
    // The writer's end opens once the run has opened the reader's.
    int writer = -1;
    for (int wait = 0; writer < 0 && wait < 10000; ++wait) {
      writer = ::open((dir_ / "fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer < 0) ::usleep(1000);
    }
    ASSERT_GE(writer, 0) << std::strerror(errno);
    // Half the catalogue: the run reads it and waits for the rest.
    const std::string half = c.catalogue.substr(0, c.catalogue.size() / 2);
    ASSERT_EQ(::write(writer, half.data(), half.size()), static_cast<ssize_t>(half.size()));
    const pid_t reader = reading_thread(pid);
    ASSERT_NE(reader, 0);
    std::size_t temporary = 0;
    for (const std::string& name : files()) temporary += name.find(".tmp") != std::string::npos;
    EXPECT_EQ(temporary, outputs.size());
    ASSERT_EQ(::syscall(SYS_tgkill, pid, reader, c.signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(writer);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status << "\n"
                                                                     << read_file(root_ / "stderr");
    EXPECT_FALSE(holds_temporary(files()));
    for (const std::string& file : outputs)
      EXPECT_EQ(read_file(dir_ / file), "previous " + file + "\n");
    for (const std::string& name : files())
      if (name.find(".tmp") != std::string::npos) fs::remove(dir_ / name);
  }
}

// The plot's font is read from its file, not found through fontconfig,
// whose reading of its configuration crashed where the memory ran out in
// the middle of it: a configuration that fontconfig cannot read changes
// neither the picture nor what the run says.
TEST_F(Limits, ThePlotsFontIsNotFoundThroughFontconfig) {
  if (!fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
    GTEST_SKIP() << "without DejaVu Sans's file the font is found through fontconfig";
  ASSERT_EQ(make_catalogue(500, 43, dir_ / "cat.txt"), 0);
  write_file(dir_ / "broken.conf", "<fontconfig><broken");
  const run_result plain = run("", "", "", "--plot p.png cat.txt 0.1");
  ASSERT_EQ(plain.status, 0);
  const std::string picture = read_file(dir_ / "p.png");
  const run_result broken = run("", "FONTCONFIG_FILE='" + (dir_ / "broken.conf").string() + "'", "",
                                "--plot p.png cat.txt 0.1");
  EXPECT_EQ(broken.status, 0);
  EXPECT_EQ(broken.out, plain.out);
  EXPECT_EQ(broken.err, "");
  EXPECT_EQ(read_file(dir_ / "p.png"), picture);
}

}  // namespace
