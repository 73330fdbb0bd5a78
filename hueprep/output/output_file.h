#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>

#include "hueprep/output/replacement_file.h"

namespace hueprep {

// An output file (var.dat, --ids, --components, --plot), its place decided before the catalogue is
// read, so that nothing but the intended regular file is ever renamed over:
// - a name that does not exist yet, or a regular file, is written under a
//   temporary name beside it and renamed over it once complete; a symbolic
//   link is followed, and its target is the file replaced;
// - a character device, a FIFO or a socket, or the file that standard output
//   or standard error already writes, is written in place;
// - a directory or a block device is refused, and so is another user's
//   file in a directory whose sticky bit is set, which no rename may
//   replace.
class output_file {
 public:
  explicit output_file(std::string name) : name_(std::move(name)) {}
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;
  ~output_file();

  // Decides the place and opens it for writing. False when it cannot be
  // written; reason() tells why.
  bool open();

  // Where to write, once open.
  int descriptor() const;

  // Whether the file is a new one, written from its start (not a file
  // written in place): then it may be written at any offset, in any order.
  bool new_file() const { return replacement_.has_value(); }

  // A new file's temporary name, as made from the name given (empty for a
  // file written in place): where other processes of a job write too.
  std::string temporary_name() const {
    return replacement_ ? replacement_->temporary_name() : std::string();
  }

  // Whether the file described by `info` (the catalogue's) is the one the
  // data file would overwrite; never a character device, whose writing
  // takes nothing from its reading.
  bool overwrites(const struct stat& info) const;

  // Whether `other`, open too, would be put in the same place: the same
  // existing file (however named, a hard link too), or the same name in the
  // same directory for files still to be made. Files written in place (a
  // device, a FIFO, /dev/null) are never the same place.
  bool same_place(const output_file& other) const;

  // Whether `other`, open too, is written in place onto the same file as
  // this one (standard output under two names, one FIFO): bytes written to
  // both at once would interleave.
  bool same_stream(const output_file& other) const;

  // Completes `count` open files: those written in place are closed, then
  // the new ones put in place together (replacement_file::commit_all), so
  // that a signal never leaves some new and some old. The index of the
  // first that fails, whose reason() tells why, or `count`.
  static std::size_t commit_all(output_file* const files[], std::size_t count);

  // Why open() or commit_all() failed, in words for a person.
  const char* reason() const { return reason_.c_str(); }

 private:
  bool fail(int error);
  bool fail(const char* why);
  bool open_in_place(const struct stat& info);

  std::string name_;
  std::string reason_;
  std::optional<replacement_file> replacement_;  // the usual place
  int in_place_ = -1;                            // a descriptor written in place
  bool owns_in_place_ = false;
  bool known_ = false;  // an existing file's identity, for overwrites()
  dev_t device_ = 0;
  ino_t inode_ = 0;
  // Of a new file: its directory's identity and its name there, the links
  // followed.
  dev_t directory_device_ = 0;
  ino_t directory_inode_ = 0;
  std::string leaf_;
};

}  // namespace hueprep
