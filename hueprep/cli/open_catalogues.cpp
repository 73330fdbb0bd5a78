#include "hueprep/cli/open_catalogues.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "hueprep/cli/messages.h"
#include "hueprep/formats/parquet/hats_catalogue.h"
#include "hueprep/select/read_catalogue.h"

namespace hueprep::cli {
namespace {

// A catalogue opened, and whether it is a stream (a pipe, standard input,
// a device). A stream is read once, so the same file named again, as a
// stream or not, is refused -- two parts would take its bytes from each
// other, and on one thread the second would be empty (a pipe's end), wait
// for a writer that never comes (a FIFO), or, for standard input
// redirected from a file, read it again from another offset.
struct opened_stream {
  dev_t device;
  ino_t inode;
  const std::string* name;
  bool stream;
};

// Opens one catalogue: 0, or the status of its failure, told.
int open_one(const command_line& line, const std::string& name, const outputs& files,
             std::vector<opened_stream>& streams, survey_catalogue& catalogue) {
  catalogue.name = name;
  const bool from_stdin = name == "-" && !line.catalogues.empty();
  const int fd = from_stdin ? STDIN_FILENO : open_catalogue(name);
  if (fd < 0) return fail_reading(name, std::strerror(errno));
  struct stat file;
  const bool known = ::fstat(fd, &file) == 0;
  // Whether an output would replace the file `info`, of the catalogue:
  // the output it is, or nullptr.
  const auto overwritten = [&files](const struct stat& info) -> const output* {
    for (const auto& out : files.all)
      if (out->file.overwrites(info)) return out.get();
    return nullptr;
  };
  const auto destroyed = [&files](const output* out) {
    return out == files.data ? "the catalogue itself: writing the data file would destroy it"
                             : "the catalogue itself: writing this output would destroy it";
  };
  // A HATS catalogue: its partitions' Parquet files, each read as a part.
  if (known && S_ISDIR(file.st_mode) && !from_stdin && parquet::is_hats_directory(name)) {
    ::close(fd);
    std::string why;
    if (!parquet::hats_partitions(name, catalogue.partitions, why))
      return fail_reading(name, why.c_str());
    catalogue.regular = true;
    for (const auto& partition : catalogue.partitions) {
      catalogue.size += partition.size;
      struct stat info;
      if (::stat(partition.path.c_str(), &info) != 0) continue;  // the reading will say why
      if (const output* out = overwritten(info)) return fail_writing(out->name, destroyed(out));
    }
    return 0;
  }
  if (const output* out = known ? overwritten(file) : nullptr) {
    if (!from_stdin) ::close(fd);
    return fail_writing(out->name, destroyed(out));
  }
  // Standard input, and anything but a regular file, is read from this
  // descriptor, once.
  const bool stream = from_stdin || (known && !S_ISREG(file.st_mode));
  if (known) {
    for (const opened_stream& seen : streams) {
      if (seen.device == file.st_dev && seen.inode == file.st_ino && (stream || seen.stream)) {
        if (!from_stdin) ::close(fd);
        const std::string why = "the same stream as " + *seen.name +
                                ", named before it: a pipe or standard input is read once, so "
                                "name it only once";
        return fail_reading(name, why.c_str());
      }
    }
    streams.push_back({file.st_dev, file.st_ino, &name, stream});
  }
  // A regular file is opened again as it is read; anything else is read
  // once, from this descriptor.
  catalogue.regular = !stream && known;
  catalogue.size = known && S_ISREG(file.st_mode) ? static_cast<std::uint64_t>(file.st_size) : 0;
  if (catalogue.regular)
    ::close(fd);
  else
    catalogue.fd = fd;
  return 0;
}

}  // namespace

int open_catalogues(const command_line& line, const std::vector<std::string>& names,
                    const outputs& files, std::vector<survey_catalogue>& catalogues) {
  catalogues.clear();
  std::vector<opened_stream> streams;
  for (const std::string& name : names) {
    if (const int status = open_one(line, name, files, streams, catalogues.emplace_back());
        status != 0) {
      close_catalogues(catalogues);
      return status;
    }
  }
  return 0;
}

void close_catalogues(std::vector<survey_catalogue>& catalogues) {
  for (survey_catalogue& catalogue : catalogues) {
    if (catalogue.fd > STDIN_FILENO) ::close(catalogue.fd);
    catalogue.fd = -1;
  }
}

}  // namespace hueprep::cli
