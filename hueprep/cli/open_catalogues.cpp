#include "hueprep/cli/open_catalogues.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "hueprep/cli/messages.h"
#include "hueprep/formats/parquet/hats_catalogue.h"
#include "hueprep/select/read_catalogue.h"

namespace hueprep::cli {
namespace {

// A catalogue opened. A stream (a pipe, standard input, a device) is read
// once, so the same file named again, as a stream or not, is refused --
// two parts would take its bytes from each other, and on one thread the
// second would be empty (a pipe's end), wait for a writer that never comes
// (a FIFO), or, for standard input redirected from a file, read it again
// from another offset. A regular file may be named twice.
struct opened_file {
  dev_t device;
  ino_t inode;
  const std::string* name;
};

// The catalogues opened so far: the streams, and the regular files, kept
// apart so that a survey of many files is checked only against its few
// streams.
struct opened_files {
  std::vector<opened_file> streams, regular;
  // Standard input, looked at once: a catalogue may be it under a name.
  struct stat input;
  bool input_known = ::fstat(STDIN_FILENO, &input) == 0;
  bool same_as_input(const struct stat& info) const {
    return input_known && input.st_dev == info.st_dev && input.st_ino == info.st_ino;
  }
};

// Opens one catalogue: 0, or the status of its failure, told.
int open_one(const command_line& line, const std::string& name, const outputs& files,
             bool stdin_answered, opened_files& opened, survey_catalogue& catalogue) {
  catalogue.name = name;
  const bool from_stdin = name == "-" && !line.catalogues.empty();
  // A FIFO opens once a writer has it open, and waits for one until then:
  // standard input redirected from the one named is read through its own
  // descriptor, which a writer gone leaves readable to the end.
  struct stat named;
  const bool stdin_named = !from_stdin && opened.input_known && S_ISFIFO(opened.input.st_mode) &&
                           ::stat(name.c_str(), &named) == 0 && opened.same_as_input(named);
  const int fd = from_stdin    ? STDIN_FILENO
                 : stdin_named ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                               : open_catalogue(name);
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
  // Standard input under another name (/dev/stdin), after the dialogue
  // read an answer from it: the answers' buffer holds the bytes that came
  // after them, which the catalogue would lack.
  if (stdin_answered && known && opened.same_as_input(file)) {
    if (!from_stdin) ::close(fd);
    return fail_reading(name,
                        "the standard input the dialogue was answered on: a catalogue read "
                        "from standard input needs its name and MAX_ERROR on the command line");
  }
  // Standard input, and anything but a regular file, is read from this
  // descriptor, once.
  const bool stream = from_stdin || (known && !S_ISREG(file.st_mode));
  if (known) {
    const auto same = [&file](const opened_file& seen) {
      return seen.device == file.st_dev && seen.inode == file.st_ino;
    };
    // The first named of the same file: among the streams, or, for a
    // stream, among the regular files too.
    const auto first_of = [&same](const std::vector<opened_file>& kept) -> const opened_file* {
      const auto found = std::find_if(kept.begin(), kept.end(), same);
      return found != kept.end() ? &*found : nullptr;
    };
    const opened_file* seen = first_of(opened.streams);
    if (seen == nullptr && stream) seen = first_of(opened.regular);
    if (seen != nullptr) {
      if (!from_stdin) ::close(fd);
      const std::string why = "the same stream as " + *seen->name +
                              ", named before it: a pipe or standard input is read once, so "
                              "name it only once";
      return fail_reading(name, why.c_str());
    }
    (stream ? opened.streams : opened.regular).push_back({file.st_dev, file.st_ino, &name});
  }
  // A regular file is opened again as it is read; anything else is read
  // once, from this descriptor.
  catalogue.regular = !stream && known;
  catalogue.size = known && S_ISREG(file.st_mode) ? static_cast<std::uint64_t>(file.st_size) : 0;
  if (catalogue.regular) {
    catalogue.device = file.st_dev;
    catalogue.inode = file.st_ino;
    ::close(fd);
  } else {
    catalogue.fd = fd;
  }
  return 0;
}

// Refuses an output that would replace the list --files-from read the
// names from (standard input's file for "-"), however named: the list is
// an input, as the catalogues are. 0, or the status of the refusal, told.
int keep_list(const command_line& line, const outputs& files) {
  if (!line.files_from) return 0;
  struct stat list;
  if ((*line.files_from == "-" ? ::fstat(STDIN_FILENO, &list)
                               : ::stat(line.files_from->c_str(), &list)) != 0)
    return 0;
  for (const auto& out : files.all)
    if (out->file.overwrites(list))
      return fail_writing(out->name, out.get() == files.data
                                         ? "the list of catalogues itself: writing the data file "
                                           "would destroy it"
                                         : "the list of catalogues itself: writing this output "
                                           "would destroy it");
  return 0;
}

}  // namespace

int open_catalogues(const command_line& line, const std::vector<std::string>& names,
                    const outputs& files, std::vector<survey_catalogue>& catalogues,
                    bool stdin_answered) {
  catalogues.clear();
  if (const int status = keep_list(line, files); status != 0) return status;
  opened_files opened;
  for (const std::string& name : names) {
    if (const int status =
            open_one(line, name, files, stdin_answered, opened, catalogues.emplace_back());
        status != 0) {
      close_catalogues(catalogues);
      return status;
    }
  }
  return 0;
}

void close_catalogues(std::vector<survey_catalogue>& catalogues) {
  for (survey_catalogue& catalogue : catalogues) {
    // Standard input is left open, and the reset to -1 makes a second call harmless.
    if (catalogue.fd > STDIN_FILENO) ::close(catalogue.fd);
    catalogue.fd = -1;
  }
}

}  // namespace hueprep::cli
