#pragma once
#include <string>

namespace hueprep {

// A file written under a temporary name beside its final one and renamed over
// it only once complete, so that a failed or interrupted run leaves any
// previous file as it was. An interrupting signal (INT, TERM, HUP, PIPE)
// removes the temporary files of up to four at a time before the program
// ends.
class replacement_file {
 public:
  explicit replacement_file(std::string path) : path_(std::move(path)) {}
  replacement_file(const replacement_file&) = delete;
  replacement_file& operator=(const replacement_file&) = delete;
  ~replacement_file() { discard(); }

  // Creates the temporary file, with the mode a plain create would give
  // (0666 less the umask). False with errno set when it cannot be created.
  bool create();

  // The temporary file's descriptor, once created.
  int descriptor() const { return fd_; }

  // Closes the temporary file and renames it over the final name. False with
  // errno set when either fails; the temporary file is then removed.
  bool commit();

  // Closes and removes the temporary file, if there is one.
  void discard();

 private:
  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  int slot_ = -1;  // where the signal handler knows the temporary file
};

}  // namespace hueprep
