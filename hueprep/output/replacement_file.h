#pragma once
#include <cstddef>
#include <string>

namespace hueprep {

// A file written under a temporary name beside its final one and renamed over
// it only once complete, so that a failed or interrupted run leaves any
// previous file as it was. A signal that ends the program -- an
// interruption (INT, TERM, HUP, QUIT, PIPE), a limit (XCPU, XFSZ) or a crash
// (SEGV, BUS, FPE, ILL, ABRT) -- first removes the temporary files of every
// replacement file then open; the program then ends by that signal.
class replacement_file {
 public:
  explicit replacement_file(std::string path) : path_(std::move(path)) {}
  replacement_file(const replacement_file&) = delete;
  replacement_file& operator=(const replacement_file&) = delete;
  ~replacement_file() { discard(); }

  // Creates the temporary file, with the mode a plain create would give
  // (0666 less the umask), or, when it replaces a regular file, that
  // file's permissions (and its owner and group where they may be given).
  // False with errno set when it cannot be created.
  bool create();

  // The temporary file's descriptor, once created.
  int descriptor() const { return fd_; }

  // The temporary file's name, once created, as it was made from the path.
  const std::string& temporary_name() const { return temporary_; }

  // Closes the temporary file and renames it over the final name. False with
  // errno set when either fails; the temporary file is then removed.
  bool commit();

  // Commits `count` files together, as far as a signal can tell: each is
  // closed first (some file systems report a full disk only there), and
  // none is renamed unless all closed; the renames then run with the
  // signal handler's list held, so that a signal that ends the run, in any
  // thread, either came before the first (none in place) or waits for the
  // last (all in place). The index of the first that fails, with errno
  // set, the files not yet in place removed; `count` when all are.
  static std::size_t commit_all(replacement_file* const files[], std::size_t count);

  // Closes and removes the temporary file, if there is one.
  void discard();

  // The signal handler's list of temporary files: one link per replacement
  // file whose temporary name may exist (replacement_file.cpp).
  struct pending_link {
    pending_link* next = nullptr;
    const char* name = nullptr;
  };

 private:
  void watch();
  void stop_watching();
  void keep_owner_and_mode();

  std::string path_;
  std::string temporary_;  // not changed while watched: the handler reads it
  int fd_ = -1;
  pending_link pending_;
  bool watched_ = false;
};

// The temporary file of another process of the same job (the processes of
// a cluster's job, which end together), removed too by a signal that ends
// this process, while this is watched: whichever process a signal reaches
// first leaves no temporary file behind.
class watched_temporary {
 public:
  explicit watched_temporary(std::string name);
  watched_temporary(const watched_temporary&) = delete;
  watched_temporary& operator=(const watched_temporary&) = delete;
  ~watched_temporary();

 private:
  std::string name_;
  replacement_file::pending_link pending_;
};

}  // namespace hueprep
