// The one way hueprep starts threads: the work runs beside the caller, or,
// when no thread can be had, in the caller's thread; what the work throws
// reaches the caller either way.
#include "hueprep/base/threads.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "hueprep/base/cpus.h"
#include "no_threads.h"

namespace threads_test {
namespace {

using hueprep::side_thread;

TEST(SideThread, RunsTheWorkOnAThreadOfItsOwn) {
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id ran_on;
  auto work = [&] { ran_on = std::this_thread::get_id(); };
  side_thread beside;
  beside.run(work);
  EXPECT_TRUE(beside.started());
  beside.wait();
  EXPECT_FALSE(beside.started());
  EXPECT_NE(ran_on, caller);
  EXPECT_NE(ran_on, std::thread::id());
}

// An exception of the work, an allocation failure among them, comes out of
// wait() in the caller's thread; the thread can then be used again.
TEST(SideThread, WhatTheWorkThrowsComesOutOfWait) {
  side_thread beside;
  auto no_memory = [] { throw std::bad_alloc(); };
  ASSERT_TRUE(beside.start(no_memory));
  EXPECT_THROW(beside.wait(), std::bad_alloc);
  auto fails = [] { throw std::runtime_error("failed"); };
  ASSERT_TRUE(beside.start(fails));
  EXPECT_THROW(beside.wait(), std::runtime_error);
  int runs = 0;
  auto counts = [&] { ++runs; };
  ASSERT_TRUE(beside.start(counts));
  EXPECT_NO_THROW(beside.wait());
  EXPECT_EQ(runs, 1);
}

// A thread left unwaited is joined by the destructor, its exception dropped.
TEST(SideThread, TheDestructorWaits) {
  int runs = 0;
  auto slow = [&] {
    ::usleep(20000);
    ++runs;
    throw std::runtime_error("dropped");
  };
  {
    side_thread beside;
    beside.run(slow);
  }
  EXPECT_EQ(runs, 1);
}

// No thread to be had: run() does the work in the caller's thread before it
// returns, an exception coming straight out of it; start() says so and does
// nothing.
TEST(SideThreadDeathTest, WithoutThreadsTheWorkRunsInPlace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!make_threads_impossible()) std::_Exit(2);
        const std::thread::id caller = std::this_thread::get_id();
        std::thread::id ran_on;
        auto work = [&] { ran_on = std::this_thread::get_id(); };
        side_thread beside;
        beside.run(work);
        if (beside.started() || ran_on != caller) std::_Exit(3);
        beside.wait();
        auto no_memory = [] { throw std::bad_alloc(); };
        try {
          beside.run(no_memory);
          std::_Exit(4);
        } catch (const std::bad_alloc&) {
        }
        int runs = 0;
        auto counts = [&] { ++runs; };
        if (beside.start(counts) || beside.started() || runs != 0) std::_Exit(5);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A thread kept on the k-th usable CPU runs there alone, k counted modulo
// the CPUs; released, it may use them all again.
TEST(UsableCpus, AThreadIsKeptOnTheKthAndReleased) {
  const hueprep::usable_cpus_set cpus;
  if (cpus.count() < 2) GTEST_SKIP() << "one CPU";
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> listed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(static_cast<std::size_t>(cpu), &all)) listed.push_back(cpu);
  ASSERT_EQ(listed.size(), cpus.count());
  for (const unsigned k : {0u, 1u, cpus.count() - 1, cpus.count(), cpus.count() + 1}) {
    SCOPED_TRACE(k);
    cpu_set_t kept, released;
    std::thread([&] {
      cpus.keep_on(k);
      ::sched_getaffinity(0, sizeof kept, &kept);
      cpus.release();
      ::sched_getaffinity(0, sizeof released, &released);
    }).join();
    EXPECT_EQ(CPU_COUNT(&kept), 1);
    EXPECT_TRUE(CPU_ISSET(static_cast<std::size_t>(listed[k % cpus.count()]), &kept));
    EXPECT_TRUE(CPU_EQUAL(&released, &all));
  }
}

}  // namespace
}  // namespace threads_test
