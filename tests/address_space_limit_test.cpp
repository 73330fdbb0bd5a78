// A process under a limit on its address space, prepared for it: its main
// thread's stack still grows once the memory has run out, and a thread
// takes a few MB of address space, not the 72 MB of an arena of its own
// and a stack as large as the main thread's limit.
#include "hueprep/base/address_space_limit.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "address_space.h"
#include "hueprep/base/threads.h"

namespace address_space_limit_test {
namespace {

// Maps address space until none is left, to the last page.
void use_up_address_space() {
  for (std::size_t size = std::size_t{1} << 30; size >= 4096; size /= 2)
    while (::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0) !=
           MAP_FAILED) {
    }
}

// Recursion `depth` KB deep into the stack.
[[gnu::noinline]] int deeper(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return depth == 0 ? frame[0] : deeper(depth - 1) + frame[0];
}

// Runs `test` in a child process; its wait status.
template <class Test>
int in_child(Test test) {
  const pid_t child = ::fork();
  if (child == 0) {
    test();
    ::_exit(0);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(AddressSpaceLimit, TheMainStackGrowsWhenTheMemoryHasRunOut) {
#if defined(HUEPREP_SANITIZE)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, beyond any limit";
#endif
  for (const bool adapted : {true, false}) {
    SCOPED_TRACE(adapted ? "adapted" : "not adapted");
    const int status = in_child([adapted] {
      limit_address_space(64 << 20);
      if (adapted) hueprep::adapt_to_address_space_limit();
      use_up_address_space();
      deeper(600);
    });
    if (adapted)
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    else  // what the preparation prevents: the stack cannot grow
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
  }
}

// A limit that leaves less room than the stack is grown by: it grows by
// what the limit leaves, and the run goes on to fail for its own reason.
TEST(AddressSpaceLimit, ALimitWithLittleRoomLeftIsNoCrash) {
#if defined(HUEPREP_SANITIZE)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, beyond any limit";
#endif
  for (const long room : {0L, 100L << 10, 512L << 10, 1100L << 10}) {
    SCOPED_TRACE(room);
    const int status = in_child([room] {
      limit_address_space(room);
      hueprep::adapt_to_address_space_limit();
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

// Takes a thread that allocates, under a limit on the address space,
// adapted to or not; exits with the MB of address space the thread took.
void take_a_thread(bool adapted) {
  limit_address_space(512 << 20);
  if (adapted) hueprep::adapt_to_address_space_limit();
  const long before = address_space();
  long during = 0;
  auto work = [&during] {
    void* some = std::malloc(100);
    during = address_space();
    std::free(some);
  };
  hueprep::side_thread beside;
  if (!beside.start(work)) std::_Exit(0);
  beside.wait();
  std::_Exit(static_cast<int>((during - before) >> 20));
}

bool took_at_most_4_mb(int status) { return WIFEXITED(status) && WEXITSTATUS(status) <= 4; }
bool took_64_mb_or_more(int status) { return WIFEXITED(status) && WEXITSTATUS(status) >= 64; }

// Each in a process of its own, started afresh (a death test's), as glibc
// keeps the stacks and arenas of threads that have ended for the next.
TEST(AddressSpaceLimitDeathTest, AThreadTakesAFewMegabytes) {
#if defined(HUEPREP_SANITIZE)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, beyond any limit";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(take_a_thread(true), took_at_most_4_mb, "");
  // What the preparation prevents: an arena of its own and an 8 MB stack.
  EXPECT_EXIT(take_a_thread(false), took_64_mb_or_more, "");
}

}  // namespace
}  // namespace address_space_limit_test
