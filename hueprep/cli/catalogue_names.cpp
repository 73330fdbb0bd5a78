#include "hueprep/cli/catalogue_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "hueprep/formats/parquet/hats_catalogue.h"

namespace hueprep::cli {
namespace {

// The files of directory `path`, in name order (byte order, whatever the
// locale, so that every run reads them in the same order).
bool directory_files(const std::string& path, std::vector<std::string>& names, std::string& why) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), &::closedir);
  if (!dir) {
    why = std::strerror(errno);
    return false;
  }
  std::vector<std::string> found;
  const std::string prefix = path.ends_with('/') ? path : path + "/";
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (entry->d_name[0] == '.') continue;
    const std::string name = prefix + entry->d_name;
    struct stat info;
    if (::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    found.push_back(name);
    errno = 0;
  }
  if (errno != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (found.empty()) {
    why = "the directory holds no catalogue";
    return false;
  }
  std::sort(found.begin(), found.end());
  names.insert(names.end(), found.begin(), found.end());
  return true;
}

// Adds `name`, or the files of the directory it names.
bool add_name(const std::string& name, std::vector<std::string>& names, std::string& failed,
              std::string& why) {
  struct stat info;
  // A HATS catalogue's directory is one catalogue, its partitions read in turn.
  if (name != "-" && ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
      !parquet::is_hats_directory(name)) {
    failed = name;
    return directory_files(name, names, why);
  }
  names.push_back(name);
  return true;
}

// Adds a name of a list: literally a file's, as tar -T takes it, so that
// "-" there is a file of that name, whoever else names standard input.
bool add_listed(const std::string& name, std::vector<std::string>& names, std::string& failed,
                std::string& why) {
  return add_name(name == "-" ? "./-" : name, names, failed, why);
}

// The names of the list `path` ("-": standard input), one a line; a CR
// before the line feed is part of the line end (a list saved on Windows),
// as in the dialogue's answers; empty lines are skipped.
bool listed_names(const std::string& path, std::vector<std::string>& names, std::string& failed,
                  std::string& why) {
  const bool from_stdin = path == "-";
  std::FILE* list = from_stdin ? stdin : std::fopen(path.c_str(), "re");
  failed = from_stdin ? "standard input" : path;
  if (list == nullptr) {
    why = std::strerror(errno);
    return false;
  }
  std::string line;
  bool ok = true;
  for (int c; ok && (c = std::getc(list)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (line.ends_with('\r')) line.pop_back();
    if (!line.empty()) ok = add_listed(line, names, failed, why);
    line.clear();
  }
  if (line.ends_with('\r')) line.pop_back();
  if (ok && !line.empty()) ok = add_listed(line, names, failed, why);
  if (ok && std::ferror(list)) {
    why = std::strerror(errno);
    ok = false;
  }
  if (!from_stdin) std::fclose(list);
  return ok;
}

}  // namespace

bool gather_catalogues(const command_line& line, std::vector<std::string>& names,
                       std::string& failed, std::string& why) {
  names.clear();
  for (const std::string& name : line.catalogues)
    if (!add_name(name, names, failed, why)) return false;
  if (line.files_from) {
    const std::size_t before = names.size();
    if (!listed_names(*line.files_from, names, failed, why)) return false;
    if (names.size() == before) {
      failed = *line.files_from == "-" ? "standard input" : *line.files_from;
      why = "the list names no catalogue";
      return false;
    }
  }
  return true;
}

}  // namespace hueprep::cli
