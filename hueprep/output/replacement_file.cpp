#include "hueprep/output/replacement_file.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace hueprep {
namespace {

// The temporary files' names for the signal handler, which may use only
// async-signal-safe calls: fixed buffers, and unlink. A slot is in use
// while its flag is set.
constexpr int most_pending = 4;
char pending[most_pending][PATH_MAX];
volatile std::sig_atomic_t has_pending[most_pending] = {};

// SIGPIPE too: a reader of standard output that goes away ends the run.
constexpr int interrupting_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void remove_pending_and_die(int signal) {
  for (int k = 0; k < most_pending; ++k)
    if (has_pending[k] != 0) ::unlink(pending[k]);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The slot now watched for `name`, or -1 when there is none free (the file
// is then not removed by a signal).
int watch_signals(const std::string& name) {
  if (name.size() >= PATH_MAX) return -1;  // create() would fail
  int slot = 0;
  while (slot < most_pending && has_pending[slot] != 0) ++slot;
  if (slot == most_pending) return -1;
  std::memcpy(pending[slot], name.c_str(), name.size() + 1);
  has_pending[slot] = 1;
  for (const int s : interrupting_signals) {
    struct sigaction current;
    // A signal that was ignored when the program started stays ignored.
    if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
      std::signal(s, remove_pending_and_die);
  }
  return slot;
}

void stop_watching(int& slot) {
  if (slot >= 0) has_pending[slot] = 0;
  slot = -1;
}

}  // namespace

bool replacement_file::create() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".tmp%ld.%d", static_cast<long>(::getpid()), attempt);
    temporary_ = path_ + suffix;
    slot_ = watch_signals(temporary_);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    stop_watching(slot_);
    if (errno != EEXIST) break;
  }
  temporary_.clear();
  return false;
}

bool replacement_file::commit() {
  // Some file systems report a full disk only when the file is closed.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) == 0 && std::rename(temporary_.c_str(), path_.c_str()) == 0) {
    stop_watching(slot_);
    temporary_.clear();
    return true;
  }
  const int saved = errno;
  discard();
  errno = saved;
  return false;
}

void replacement_file::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  stop_watching(slot_);
  temporary_.clear();
}

}  // namespace hueprep
