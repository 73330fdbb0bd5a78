#include "hueprep/output/replacement_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>

#include "hueprep/base/signal_stack.h"

namespace hueprep {
namespace {

// The temporary files a signal removes: a list through the replacement files
// themselves, so that it holds as many as the run opens and the handler,
// which may use only async-signal-safe calls, allocates nothing and walks
// only what is linked.
//
// The list changes under a spin lock, taken with the watched signals
// blocked in the changing thread, so that the handler never interrupts a
// change half made: a handler in another thread waits the few instructions
// a change takes. The handler takes the lock and keeps it, as the process
// ends, so that no file leaves the list (and no name is freed) under it.
replacement_file::pending_link* first_pending = nullptr;
std::atomic_flag list_lock = ATOMIC_FLAG_INIT;

// The signals that end the run from outside, the limits' among them; a
// signal ignored when the program started stays ignored (nohup, a shell's
// trap '' XFSZ). SIGPIPE too: a reader of standard output that goes away
// ends the run. And the other signals whose default action ends a process
// that users, batch systems and timers send: a timer's (ALRM, VTALRM,
// PROF), the users' (USR1, USR2), IO, PWR, SYS.
constexpr int interrupting_signals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGPIPE,
                                        SIGXCPU, SIGXFSZ, SIGALRM,   SIGUSR1, SIGUSR2,
                                        SIGIO,   SIGPWR,  SIGVTALRM, SIGPROF, SIGSYS};
// The signals of a crash: handled whatever their disposition at the start,
// as a fault, or abort(), ends the process even where they are ignored.
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

sigset_t watched_signals() {
  sigset_t watched;
  sigemptyset(&watched);
  for (const int s : interrupting_signals) sigaddset(&watched, s);
  for (const int s : crash_signals) sigaddset(&watched, s);
  return watched;
}

void take_list_lock() {
  while (list_lock.test_and_set(std::memory_order_acquire)) {
  }
}

extern "C" void remove_pending_and_die(int signal) {
  take_list_lock();
  for (const replacement_file::pending_link* p = first_pending; p != nullptr; p = p->next)
    ::unlink(p->name);
  // Blocked in this handler, the signal is delivered as it returns, with
  // its default action.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Installs the handler, once. The watched signals are blocked while it
// runs: it is never interrupted by another, which would wait for the lock
// it holds. It runs on a stack of its own, so that a stack overflow (a
// SIGSEGV) is handled too: this thread's (the main thread's: the outputs
// are made there), and each side_thread's.
void install_handler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  alignas(16) static char handler_stack[signal_stack::bytes];
  static const signal_stack for_handlers(handler_stack, sizeof handler_stack);
  struct sigaction action {};
  action.sa_handler = remove_pending_and_die;
  action.sa_flags = SA_RESTART | SA_ONSTACK;
  action.sa_mask = watched_signals();
  for (const int s : interrupting_signals) {
    struct sigaction current;
    if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
      ::sigaction(s, &action, nullptr);
  }
  for (const int s : crash_signals) ::sigaction(s, &action, nullptr);
}

// Holds the list for a change: the watched signals blocked in this thread,
// the lock taken.
class list_change {
 public:
  list_change() {
    const sigset_t watched = watched_signals();
    ::pthread_sigmask(SIG_BLOCK, &watched, &before_);
    take_list_lock();
  }
  ~list_change() {
    list_lock.clear(std::memory_order_release);
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  list_change(const list_change&) = delete;
  list_change& operator=(const list_change&) = delete;

 private:
  sigset_t before_;
};

// Takes `pending` into the handler's list, and out of it.
void add_pending(replacement_file::pending_link& pending) {
  const int saved = errno;
  {
    list_change change;
    install_handler();
    pending.next = first_pending;
    first_pending = &pending;
  }
  errno = saved;
}

// Takes `pending` out of the list, which the caller holds.
void unlink_pending(replacement_file::pending_link& pending) {
  replacement_file::pending_link** link = &first_pending;
  while (*link != &pending) link = &(*link)->next;
  *link = pending.next;
}

void remove_pending(replacement_file::pending_link& pending) {
  const int saved = errno;
  {
    list_change change;
    unlink_pending(pending);
  }
  errno = saved;
}

}  // namespace

void replacement_file::watch() {
  pending_.name = temporary_.c_str();
  add_pending(pending_);
  watched_ = true;
}

void replacement_file::stop_watching() {
  if (!watched_) return;
  remove_pending(pending_);
  watched_ = false;
}

bool replacement_file::create() {
  // The temporary name is the final one and a suffix, in the same
  // directory; of a final name as long as the directory takes, the end is
  // left out (before a UTF-8 character it would split), so that the
  // suffix still fits.
  const std::size_t slash = path_.rfind('/');
  const std::size_t leaf = slash == std::string::npos ? 0 : slash + 1;
  const long longest = ::pathconf(leaf == 0 ? "." : path_.substr(0, leaf).c_str(), _PC_NAME_MAX);
  const std::size_t name_max = longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    const int length =
        std::snprintf(suffix, sizeof suffix, ".tmp%ld.%d", static_cast<long>(::getpid()), attempt);
    const std::size_t room = name_max - std::min(name_max, static_cast<std::size_t>(length));
    std::size_t kept = std::min(path_.size() - leaf, room);
    while (kept > 0 && leaf + kept < path_.size() &&
           (static_cast<unsigned char>(path_[leaf + kept]) & 0xC0) == 0x80)
      --kept;
    temporary_ = path_.substr(0, leaf + kept) + suffix;
    watch();
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      keep_owner_and_mode();
      return true;
    }
    // Not this run's file: nothing removes it.
    stop_watching();
    temporary_.clear();
    if (errno != EEXIST) break;
  }
  return false;
}

void replacement_file::keep_owner_and_mode() {
  // The file replaced keeps its permissions, as a file written in place
  // would; its owner and group where this process may give them (a
  // superuser's run), else this process's. Nothing fails for it.
  struct stat old;
  if (::stat(path_.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
    // Not this user's to give: the group, where it is one of this user's.
    [[maybe_unused]] const int group_given = ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
  }
  [[maybe_unused]] const int mode_given = ::fchmod(fd_, old.st_mode & 0777);
}

bool replacement_file::commit() {
  replacement_file* const one[] = {this};
  return commit_all(one, 1) == 1;
}

std::size_t replacement_file::commit_all(replacement_file* const files[], std::size_t count) {
  std::size_t failed = count;
  int saved = 0;
  for (std::size_t k = 0; k < count && failed == count; ++k) {
    const int fd = files[k]->fd_;
    files[k]->fd_ = -1;
    if (::close(fd) != 0) {
      saved = errno;
      failed = k;
    }
  }
  if (failed == count) {
    // With the list held, a handler waits for the renames to end; each
    // file renamed leaves the list, so that it removes none of them.
    list_change change;
    for (std::size_t k = 0; k < count; ++k) {
      replacement_file& file = *files[k];
      if (std::rename(file.temporary_.c_str(), file.path_.c_str()) != 0) {
        saved = errno;
        failed = k;
        break;
      }
      if (file.watched_) unlink_pending(file.pending_);
      file.watched_ = false;
      file.temporary_.clear();
    }
  }
  if (failed == count) return count;
  for (std::size_t k = 0; k < count; ++k) files[k]->discard();
  errno = saved;
  return failed;
}

void replacement_file::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  stop_watching();
  temporary_.clear();
}

watched_temporary::watched_temporary(std::string name) : name_(std::move(name)) {
  pending_.name = name_.c_str();
  add_pending(pending_);
}

watched_temporary::~watched_temporary() { remove_pending(pending_); }

}  // namespace hueprep
