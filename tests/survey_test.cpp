// The reading of many catalogues on several threads, where the command
// line cannot reach: a file cut short or replaced while it is read,
// memory short for a part, and the CPUs the reading thread may use after a
// reading that kept its threads on CPUs.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "hueprep/base/cpus.h"
#include "hueprep/select/read_survey.h"

namespace survey_test {
namespace {

using namespace hueprep;

// A catalogue file of `lines` short fixed-column lines, removed after.
struct catalogue_file {
  std::string name;
  explicit catalogue_file(int lines) {
    char pattern[] = "/tmp/hueprep-survey-XXXXXX";
    const int fd = ::mkstemp(pattern);
    name = pattern;
    std::string row(163, ' ');
    row += "20.0 .03 19.0 .03 18.5 .03 18.3 .03 18.2 .03";
    row.resize(218, ' ');
    row += '\n';
    std::string text;
    for (int k = 0; k < lines; ++k) text += row;
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
  }
  ~catalogue_file() { ::unlink(name.c_str()); }
};

// A file changed since it was opened fails with the reason, whether read
// whole or in parts: found shorter (its new end inside a part or before
// one), or another file put in its place (renamed over it), which would
// give its records, or in parts some of each file's.
TEST(Survey, AFileChangedSinceItWasOpenedFailsWithTheReason) {
  const catalogue_file file(100), replacement(100);  // 21,900 bytes each
  struct stat opened;
  ASSERT_EQ(::stat(file.name.c_str(), &opened), 0);
  const std::string shrank = "the file shrank while it was read, from ";
  struct {
    unsigned threads;
    std::uint64_t part_size, size_opened;
    bool replaced;
    std::string reason;
  } cases[] = {
      {1, 0, 21'901, false, shrank + "21901 to 21900 bytes"},     // whole
      {2, 1000, 21'901, false, shrank + "21901 to 21900 bytes"},  // the last part short
      {3, 1000, 40'000, false, shrank + "40000 to 21900 bytes"},  // parts past the end
      {1, 0, 21'900, true, "the file was replaced while it was read"},
      {2, 1000, 21'900, true, "the file was replaced while it was read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason + ", in parts of " + std::to_string(c.part_size));
    std::vector<survey_catalogue> catalogues(1);
    catalogues[0].name = c.replaced ? replacement.name : file.name;
    catalogues[0].regular = true;
    catalogues[0].size = c.size_opened;
    catalogues[0].device = opened.st_dev;
    catalogues[0].inode = opened.st_ino;
    colour_tables tables(1000);
    ASSERT_TRUE(tables.reserved());
    catalogue_counts counts;
    survey_options options;
    options.threads = c.threads;
    options.part_size = c.part_size;
    const catalogue_outcome outcome = read_survey(catalogues, 0.1f, tables, counts, options);
    EXPECT_EQ(outcome.status, catalogue_status::read_failed);
    EXPECT_EQ(outcome.reason, c.reason);
  }
}

// Memory that cannot be had for a part this thread reads itself (here
// every part: a limit on the address space leaves room for no second
// thread) fails the reading with the reason, as on the other threads,
// rather than throwing past the catalogue it was reading.
TEST(Survey, MemoryShortForAPartReadHereFailsTheReading) {
#if defined(HUEPREP_SANITIZE)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, beyond any limit";
#endif
  const catalogue_file file(100);
  std::vector<survey_catalogue> catalogues(1);
  catalogues[0].name = file.name;
  catalogues[0].regular = true;
  catalogues[0].size = 21'900;
  colour_tables tables(1000);
  ASSERT_TRUE(tables.reserved());
  catalogue_counts counts;
  survey_options options;
  options.threads = 2;
  options.part_size = 1000;
  const pid_t child = ::fork();
  if (child == 0) {
    // No room for more address space; of the heap's free blocks, room
    // for a few small ones (64 KB together), not for a reading buffer.
    const struct rlimit limit { 0, 0 };
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
    void** taken = nullptr;
    while (void** block = static_cast<void**>(std::malloc(4096))) {
      *block = taken;
      taken = block;
    }
    for (int k = 0; k < 16 && taken != nullptr; ++k) {
      void** before = static_cast<void**>(*taken);
      std::free(taken);
      taken = before;
    }
    try {
      const catalogue_outcome outcome = read_survey(catalogues, 0.1f, tables, counts, options);
      ::_exit(outcome.status == catalogue_status::read_failed &&
                      outcome.reason == std::strerror(ENOMEM) && outcome.catalogue == 0
                  ? 0
                  : 1);
    } catch (const std::bad_alloc&) {
      ::_exit(2);
    }
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A reading on as many threads as CPUs keeps each thread on one CPU while
// it reads, as the thread that tells the CSV's columns finds; after it the
// caller may use every CPU again, so that what runs next can start threads
// that run beside it.
TEST(Survey, ThreadsAreKeptOnACpuEachWhileTheyRead) {
  const unsigned cpus = usable_cpus();
  if (cpus < 2) GTEST_SKIP() << "one CPU";
  char pattern[] = "/tmp/hueprep-survey-XXXXXX";
  const int fd = ::mkstemp(pattern);
  const std::string name = pattern;
  std::string text =
      "psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,psfMag_i,"
      "psfMagErr_i,psfMag_z,psfMagErr_z\n";
  for (int k = 0; k < 400; ++k) text += "20.0,.03,19.0,.03,18.5,.03,18.3,.03,18.2,.03\n";
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);
  cpu_set_t before, after;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  std::vector<survey_catalogue> catalogues(1);
  catalogues[0].name = name;
  catalogues[0].regular = true;
  catalogues[0].size = text.size();
  colour_tables tables(1000);
  ASSERT_TRUE(tables.reserved());
  catalogue_counts counts;
  survey_options options;
  options.threads = cpus;
  options.part_size = 1000;
  int cpus_while_reading = 0;
  options.columns_chosen = [&](std::size_t, const std::string&) {
    cpu_set_t now;
    if (::sched_getaffinity(0, sizeof now, &now) == 0) cpus_while_reading = CPU_COUNT(&now);
  };
  const catalogue_outcome outcome = read_survey(catalogues, 0.1f, tables, counts, options);
  ::unlink(name.c_str());
  EXPECT_EQ(outcome.status, catalogue_status::read);
  EXPECT_EQ(counts.read, 400);
  EXPECT_EQ(cpus_while_reading, 1);
  ASSERT_EQ(::sched_getaffinity(0, sizeof after, &after), 0);
  EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

}  // namespace
}  // namespace survey_test
