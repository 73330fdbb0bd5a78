#include "hueprep/output/output_file.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace hueprep {
namespace {

// The name a chain of symbolic links ends at: each link's target, read
// relative to the link's own directory, until a name that is no link. The
// target need not exist (a link may point to the file still to be made).
// False with errno set on a loop or an unreadable link.
bool follow_links(std::string& path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISLNK(info.st_mode)) return true;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return false;
    target.resize(static_cast<std::size_t>(n));
    if (target.empty() || target[0] != '/') {
      const std::size_t slash = path.rfind('/');
      target.insert(0, slash == std::string::npos ? "" : path.substr(0, slash + 1));
    }
    path = target;
  }
  errno = ELOOP;
  return false;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The standard stream (1 or 2) that already writes the file `info`, or -1.
int standard_stream_on(const struct stat& info) {
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream;
    if (::fstat(fd, &stream) == 0 && same_file(stream, info)) return fd;
  }
  return -1;
}

int connect_socket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

}  // namespace

output_file::~output_file() {
  if (owns_in_place_) ::close(in_place_);
}

bool output_file::fail(int error) {
  reason_ = std::strerror(error);
  return false;
}

bool output_file::fail(const char* why) {
  reason_ = why;
  return false;
}

bool output_file::open() {
  struct stat info;
  if (::stat(name_.c_str(), &info) == 0) {
    known_ = true;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    if (S_ISDIR(info.st_mode)) return fail(EISDIR);
    if (S_ISBLK(info.st_mode)) return fail("a block device, not a place for the data file");
    if (!S_ISREG(info.st_mode) || standard_stream_on(info) >= 0) return open_in_place(info);
  } else if (errno != ENOENT) {
    return fail(errno);
  }
  // A regular file, or none yet: replaced at the end of its links.
  std::string target = name_;
  if (!follow_links(target)) return fail(errno);
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  leaf_ = slash == std::string::npos ? target : target.substr(slash + 1);
  struct stat place;
  if (::stat(directory.c_str(), &place) != 0) return fail(errno);
  // In a directory whose sticky bit is set (as /tmp), only a file's owner,
  // the directory's or the superuser may rename over it: another user's
  // file, however writable, would fail the run only at its end.
  const uid_t user = ::geteuid();
  if (known_ && (place.st_mode & S_ISVTX) != 0 && user != 0 && info.st_uid != user &&
      place.st_uid != user)
    return fail(
        "another user's file, in a directory whose sticky bit is set: only its owner may replace "
        "it");
  directory_device_ = place.st_dev;
  directory_inode_ = place.st_ino;
  replacement_.emplace(target);
  if (!replacement_->create()) return fail(errno);
  return true;
}

bool output_file::same_place(const output_file& other) const {
  if (!replacement_ || !other.replacement_) return false;
  if (known_ && other.known_) return device_ == other.device_ && inode_ == other.inode_;
  return directory_device_ == other.directory_device_ &&
         directory_inode_ == other.directory_inode_ && leaf_ == other.leaf_;
}

bool output_file::same_stream(const output_file& other) const {
  return !replacement_ && !other.replacement_ && known_ && other.known_ &&
         device_ == other.device_ && inode_ == other.inode_;
}

bool output_file::open_in_place(const struct stat& info) {
  // A redirected standard stream keeps its own offset: writing through it
  // puts the data after what the run has already written there.
  in_place_ = standard_stream_on(info);
  if (in_place_ >= 0) return true;
  if (S_ISSOCK(info.st_mode)) {
    in_place_ = connect_socket(name_);
  } else {
    // A FIFO waits here for its reader.
    do in_place_ = ::open(name_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    while (in_place_ < 0 && errno == EINTR);
  }
  if (in_place_ < 0) return fail(errno);
  owns_in_place_ = true;
  return true;
}

int output_file::descriptor() const {
  return replacement_ ? replacement_->descriptor() : in_place_;
}

bool output_file::overwrites(const struct stat& info) const {
  // A character device (/dev/null, a terminal) written takes nothing from
  // what it gives to a reading.
  return known_ && !S_ISCHR(info.st_mode) && info.st_dev == device_ && info.st_ino == inode_;
}

std::size_t output_file::commit_all(output_file* const files[], std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    output_file& file = *files[k];
    if (file.replacement_ || !file.owns_in_place_) continue;
    file.owns_in_place_ = false;
    if (::close(file.in_place_) != 0) {
      file.fail(errno);
      return k;
    }
  }
  std::vector<replacement_file*> replacements;
  std::vector<std::size_t> of;
  for (std::size_t k = 0; k < count; ++k) {
    if (!files[k]->replacement_) continue;
    replacements.push_back(&*files[k]->replacement_);
    of.push_back(k);
  }
  const std::size_t failed = replacement_file::commit_all(replacements.data(), replacements.size());
  if (failed == replacements.size()) return count;
  files[of[failed]]->fail(errno);
  return of[failed];
}

}  // namespace hueprep
