// End-to-end runs at the limits a system sets on a run: a limit on its
// address space (RLIMIT_AS, `ulimit -v`), under which a run gives the
// unlimited run's results or fails with its reason, never by a signal, and
// leaves no temporary file; a limit on descriptors (`ulimit -n`), under
// which fewer threads read; the signals that end a run -- a crash's among
// them -- after which no temporary file is left and every previous output
// is as it was; and the plot's libraries, loaded only for a plot, whose
// absence fails a plotted run before anything is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace run_limits_test {
namespace {

using namespace hueprep_test;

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
    std::vector<std::string> words{hueprep_bin};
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
    ASSERT_EQ(make_tables_of(dir_ / "cat.txt", dir_), 0);
    ASSERT_EQ(shell("cd '" + dir_.string() +
                    "' && gzip -c casjobs.csv > x.csv.gz && gzip -c dr16q.fits > x.fits.gz"),
              0);
  }
};

// Under a limit on descriptors too low for a descriptor or more a thread,
// fewer threads read: the run is the one-thread run's, not a failure of
// one thread's open.
TEST_F(Limits, UnderALimitOnDescriptorsFewerThreadsRead) {
  ASSERT_EQ(make_catalogue(20000, 37, dir_ / "cat.txt"), 0);  // 200 parts of 64 KiB
  const run_result one = run("", "", "", "--threads=1 --part-size=64K cat.txt 0.1");
  ASSERT_EQ(one.status, 0) << one.err;
  const std::string var_dat = read_file(dir_ / "var.dat");
  for (const int limit : {8, 12}) {
    SCOPED_TRACE(limit);
    // The limit set in a subshell that then becomes hueprep, its outputs
    // redirected first: the shell keeps a descriptor above 9 for each
    // redirection of a command.
    const int status = shell("cd '" + dir_.string() + "' && (exec > out 2> err; ulimit -n " +
                             std::to_string(limit) + "; exec '" + hueprep_bin +
                             "' --threads=8 --part-size=64K cat.txt 0.1)");
    EXPECT_EQ(status, 0) << read_file(dir_ / "err");
    EXPECT_EQ(read_file(dir_ / "out"), one.out);
    EXPECT_EQ(read_file(dir_ / "err"), one.err);
    EXPECT_EQ(read_file(dir_ / "var.dat"), var_dat);
  }
}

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
  const int limits_mb[] = {16, 24, 30, 33, 34, 36, 38, 44, 52, 60, 72, 100, 128};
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
        // Before it, the lines the unlimited run printed too (the columns
        // a table is read by).
        std::size_t told = 0;
        for (std::size_t end;
             (end = r.err.find('\n', told)) != std::string::npos &&
             unlimited.err.compare(told, end + 1 - told, r.err, told, end + 1 - told) == 0;)
          told = end + 1;
        const std::string reason = r.err.substr(told);
        EXPECT_EQ(reason.rfind("hueprep: ", 0), 0u) << r.err;
        EXPECT_EQ(reason.find('\n'), reason.size() - 1) << r.err;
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

// The libraries `pid` has mapped: the file names in its maps.
std::set<std::string> mapped_libraries(pid_t pid) {
  std::set<std::string> names;
  std::istringstream maps(read_file("/proc/" + std::to_string(pid) + "/maps"));
  std::string line;
  while (std::getline(maps, line)) {
    const std::size_t slash = line.rfind('/');
    if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
      names.insert(line.substr(slash + 1));
  }
  return names;
}

// Whether any of `names` starts with one of `prefixes`.
bool any_of(const std::set<std::string>& names, std::initializer_list<const char*> prefixes) {
  for (const std::string& name : names)
    for (const char* prefix : prefixes)
      if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

// A run maps cairo, and the libraries cairo brings (fontconfig, X11's,
// FreeType, pixman), only when it is asked for a plot: each run is stopped
// at the opening of its catalogue, a FIFO no one writes, and its maps read.
TEST_F(Limits, ThePlotsLibrariesAreLoadedOnlyForAPlot) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const std::initializer_list<const char*> plot_libraries = {
      "libcairo", "libfontconfig", "libX", "libxcb", "libfreetype", "libpixman", "libpng"};
  struct Case {
    std::vector<std::string> args;
    bool plot;
  } cases[] = {
      {{"fifo", "0.1"}, false},
      {{"--pca", "--ids", "ids", "--components", "comp", "fifo", "0.1"}, false},
      {{"--plot", "p.svg", "fifo", "0.1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const pid_t pid = start(c.args);
    ASSERT_GT(pid, 0);
    // Blocked opening the FIFO (openat, system call 257): at the start of
    // the reading.
    std::string call;
    for (int wait = 0; wait < 10000 && call.rfind("257 ", 0) != 0; ++wait) {
      ::usleep(1000);
      call = read_file("/proc/" + std::to_string(pid) + "/syscall");
    }
    const std::set<std::string> libraries = mapped_libraries(pid);
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(call.rfind("257 ", 0), 0u) << call;
    EXPECT_TRUE(libraries.count("libc.so.6")) << "no maps read";
    EXPECT_EQ(any_of(libraries, plot_libraries), c.plot);
    if (c.plot) {
      EXPECT_TRUE(any_of(libraries, {"libcairo.so"}));
    }
  }
}

// Without cairo (here another library found in its place, or a file that is
// no library), a run asked for a plot fails at once with the reason, before
// the catalogue is opened, and leaves every previous file as it was.
TEST_F(Limits, WithoutCairoAPlotFailsBeforeAnythingIsRead) {
  fs::create_directory(root_ / "lib");
  struct Case {
    const char* what;
    std::string reason;  // how standard error starts, after the plot's name
  } cases[] = {
      {"another library", "libcairo.so.2 lacks cairo_arc, which the plot uses\n"},
      {"no library",
       "cannot load cairo to draw the plot: " + (root_ / "lib").string() + "/libcairo.so.2: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(root_ / "lib" / "libcairo.so.2");
    if (std::string(c.what) == "another library")
      fs::copy_file(not_cairo_library, root_ / "lib" / "libcairo.so.2");
    else
      write_file(root_ / "lib" / "libcairo.so.2", std::string(4096, 'x'));
    write_file(dir_ / "var.dat", "previous var.dat\n");
    write_file(dir_ / "p.png", "previous p.png\n");
    // The catalogue does not exist: the plot's failure comes first.
    const run_result r = run("", "LD_LIBRARY_PATH='" + (root_ / "lib").string() + "'", "",
                             "--plot p.png no-such-catalogue.txt 0.1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, " # hueprep: Error writing file p.png.\n");
    EXPECT_EQ(r.err.rfind("hueprep: p.png: " + c.reason, 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(read_file(dir_ / "var.dat"), "previous var.dat\n");
    EXPECT_EQ(read_file(dir_ / "p.png"), "previous p.png\n");
    EXPECT_EQ(files(), (std::set<std::string>{"p.png", "var.dat"}));
  }
}

}  // namespace
}  // namespace run_limits_test
