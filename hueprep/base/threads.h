#pragma once
// Every thread hueprep starts, it starts here, under one rule: a thread is
// a speed-up, never a need. When none can be had -- a limit on threads, or
// on the address space its stack would take -- the work runs in the
// caller's thread instead, or the caller is told so and goes without it;
// the run's results are the same either way.
#include <pthread.h>

#include <exception>

namespace hueprep {

// Work run beside the caller on a thread of its own. The work is held by
// reference and must outlive wait(). An exception it throws reaches the
// caller: from wait(), or, when it ran in the caller's thread, from run().
class side_thread {
 public:
  side_thread() = default;
  side_thread(const side_thread&) = delete;
  side_thread& operator=(const side_thread&) = delete;
  // Waits for the work. An exception it threw is dropped here: wait()
  // first to receive it.
  ~side_thread();

  // Starts `work` on a thread of its own, or, when none can be had, runs
  // it here before returning.
  template <class Work>
  void run(Work& work) {
    if (!start(work)) work();
  }

  // Starts `work` on a thread of its own: true. False when no thread can be
  // had; the work is then not run at all.
  template <class Work>
  bool start(Work& work) {
    return start(&call<Work>, &work);
  }
  // The same for a plain routine and its argument.
  bool start(void (*routine)(void*), void* argument);

  // Whether a thread was started and has not been waited for.
  bool started() const { return started_; }

  // Waits for the thread to end, if one was started; rethrows what its
  // work threw.
  void wait();

 private:
  template <class Work>
  static void call(void* work) {
    (*static_cast<Work*>(work))();
  }
  static void* entry(void* self);

  pthread_t thread_{};
  bool started_ = false;
  void (*routine_)(void*) = nullptr;
  void* argument_ = nullptr;
  std::exception_ptr thrown_;
};

}  // namespace hueprep
