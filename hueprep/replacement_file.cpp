#include "hueprep/replacement_file.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace hueprep {
namespace {

// The temporary file's name for the signal handler, which may use only
// async-signal-safe calls: a fixed buffer, and unlink.
char pending[PATH_MAX];
volatile std::sig_atomic_t has_pending = 0;

// SIGPIPE too: a reader of standard output that goes away ends the run.
constexpr int interrupting_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void remove_pending_and_die(int signal) {
  if (has_pending != 0) ::unlink(pending);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void watch_signals(const std::string& name) {
  if (name.size() >= sizeof pending) return;  // create() would have failed
  std::memcpy(pending, name.c_str(), name.size() + 1);
  has_pending = 1;
  for (const int s : interrupting_signals) {
    struct sigaction current;
    // A signal that was ignored when the program started stays ignored.
    if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
      std::signal(s, remove_pending_and_die);
  }
}

void stop_watching() { has_pending = 0; }

}  // namespace

bool replacement_file::create() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".tmp%ld.%d", static_cast<long>(::getpid()), attempt);
    temporary_ = path_ + suffix;
    watch_signals(temporary_);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    stop_watching();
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
    stop_watching();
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
  stop_watching();
  temporary_.clear();
}

}  // namespace hueprep
