#include "hueprep/formats/parquet/parquet_signature.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace hueprep::parquet {
namespace {

// The magic number at the start, the footer's length, the magic number at the end.
constexpr off_t least_size = 12;

bool magic_at(int fd, off_t offset) {
  char bytes[magic.size()];
  return ::pread(fd, bytes, sizeof bytes, offset) == static_cast<ssize_t>(sizeof bytes) &&
         std::memcmp(bytes, magic.data(), sizeof bytes) == 0;
}

}  // namespace

bool begins_as_parquet(int fd) {
  struct stat info;
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && magic_at(fd, 0);
}

const char* cut_short(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return "the Parquet file's size cannot be told";
  if (info.st_size < least_size || !magic_at(fd, info.st_size - 4))
    return "a Parquet file cut short: it does not end with PAR1 and the footer that holds its "
           "schema";
  return nullptr;
}

}  // namespace hueprep::parquet
