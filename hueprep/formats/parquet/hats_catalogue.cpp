#include "hueprep/formats/parquet/hats_catalogue.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <tuple>

namespace hueprep::parquet {
namespace {

bool is_file(const std::string& path) {
  struct stat info;
  // stat follows symbolic links, so a link to a file counts as one; a path that cannot be examined
  // counts as none.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_directory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string joined(const std::string& directory, const std::string& name) {
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

// The names in `directory` (hidden ones skipped): false, with `why`, when it
// cannot be read.
bool entries(const std::string& directory, std::vector<std::string>& names, std::string& why) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), &::closedir);
  if (!dir) {
    why = directory + ": " + std::strerror(errno);
    return false;
  }
  names.clear();
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared before each call, since adding a name may have changed it.
    errno = 0;
  }
  if (errno != 0) {
    why = directory + ": " + std::strerror(errno);
    return false;
  }
  // readdir gives names in no set order; sorting makes the result the same from run to run.
  std::sort(names.begin(), names.end());
  return true;
}

// The number after `key=` in `name` (Norder=3, Npix=712.parquet), up to
// `suffix`: false when `name` is not so.
bool numbered(const std::string& name, std::string_view key, std::string_view suffix,
              std::uint64_t& number) {
  // At least one character must be left for the number: "Npix=712.parquet" has 16 against 5 + 8
  // and leaves "712", while "Npix=.parquet" has just 13 and is refused.
  if (!name.starts_with(key) || name.size() <= key.size() + suffix.size() ||
      !name.ends_with(suffix))
    return false;
  const char* first = name.data() + key.size();
  const char* last = name.data() + name.size() - suffix.size();
  const auto [end, error] = std::from_chars(first, last, number);
  // The digits must fill the whole gap, so "71x" is refused, as is a number too large for 64 bits.
  return error == std::errc() && end == last;
}

// The value of `key` in the Java-style properties file `path`, or empty.
std::string property(const std::string& path, std::string_view key) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#' || line[start] == '!') continue;
    const std::size_t equals = line.find_first_of("=:", start);
    if (equals == std::string::npos) continue;
    std::string name = line.substr(start, equals - start);
    // For a name of blanks only, the search gives npos, and npos + 1 wraps to 0, which empties the
    // string. The value's trimming below relies on the same.
    name.erase(name.find_last_not_of(" \t") + 1);
    if (name != key) continue;
    std::string value = line.substr(equals + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t\r") + 1);
    return value;
  }
  return {};
}

// Adds a partition's file, or, of a partition stored as a directory, its
// Parquet files in name order.
bool add_partition(const std::string& path, std::vector<hats_partition>& partitions,
                   std::string& why) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISREG(info.st_mode)) {
    partitions.push_back({path, static_cast<std::uint64_t>(info.st_size)});
    return true;
  }
  // A FIFO, a socket or a device in its place holds no partition to read:
  // left out, the rest would pass for the whole catalogue.
  if (!S_ISDIR(info.st_mode)) {
    why = path + ": a partition that is neither a file nor a directory";
    return false;
  }
  std::vector<std::string> names;
  if (!entries(path, names, why)) return false;
  const std::size_t before = partitions.size();
  for (const std::string& name : names)
    if (name.ends_with(".parquet") && !add_partition(joined(path, name), partitions, why))
      return false;
  // A partition's directory without its files is a partition missing.
  if (partitions.size() == before) {
    why = path + ": a partition's directory that holds no Parquet file";
    return false;
  }
  return true;
}

// The (Norder, Npix) pairs that the catalogue's partition_info.csv lists,
// a header row naming its columns first: nothing when there is no such
// file, or it names neither column.
std::vector<std::pair<std::uint64_t, std::uint64_t>> listed_partitions(const std::string& path) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> listed;
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return listed;
  // The place of each of the two columns among the header's names.
  int order_at = -1, pixel_at = -1;
  auto fields = [](std::string_view text, auto take) {
    if (text.ends_with('\r')) text.remove_suffix(1);
    for (int at = 0;; ++at) {
      const std::size_t comma = text.find(',');
      take(at, text.substr(0, comma));
      if (comma == std::string_view::npos) return;
      text.remove_prefix(comma + 1);
    }
  };
  fields(line, [&](int at, std::string_view name) {
    if (name == "Norder") order_at = at;
    if (name == "Npix") pixel_at = at;
  });
  if (order_at < 0 || pixel_at < 0) return listed;
  while (std::getline(in, line)) {
    std::uint64_t order = 0, pixel = 0;
    int found = 0;
    fields(line, [&](int at, std::string_view value) {
      std::uint64_t* to = at == order_at ? &order : at == pixel_at ? &pixel : nullptr;
      if (to != nullptr &&
          std::from_chars(value.data(), value.data() + value.size(), *to).ec == std::errc())
        ++found;
    });
    if (found == 2) listed.emplace_back(order, pixel);
  }
  return listed;
}

}  // namespace

bool is_hats_directory(const std::string& path) {
  return is_file(joined(path, "collection.properties")) ||
         (is_file(joined(path, "properties")) && is_directory(joined(path, "dataset")));
}

bool hats_partitions(const std::string& path, std::vector<hats_partition>& partitions,
                     std::string& why) {
  partitions.clear();
  std::string catalogue = path;
  const std::string collection = joined(path, "collection.properties");
  if (is_file(collection)) {
    const std::string primary = property(collection, "hats_primary_table_url");
    if (primary.empty()) {
      why = "a HATS collection whose collection.properties names no hats_primary_table_url";
      return false;
    }
    catalogue = primary.starts_with('/') ? primary : joined(path, primary);
  }
  const std::string dataset = joined(catalogue, "dataset");
  if (!is_directory(dataset)) {
    why = "no HATS catalogue: " + dataset + " is no directory";
    return false;
  }
  // (Norder, Npix, the partition's path)
  std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>> found;
  std::vector<std::string> orders, dirs, pixels;
  if (!entries(dataset, orders, why)) return false;
  for (const std::string& order_name : orders) {
    std::uint64_t order;
    if (!numbered(order_name, "Norder=", "", order)) continue;
    const std::string order_dir = joined(dataset, order_name);
    if (!is_directory(order_dir)) continue;
    if (!entries(order_dir, dirs, why)) return false;
    for (const std::string& dir_name : dirs) {
      std::uint64_t dir;
      if (!numbered(dir_name, "Dir=", "", dir)) continue;
      const std::string pixel_dir = joined(order_dir, dir_name);
      if (!is_directory(pixel_dir)) continue;
      if (!entries(pixel_dir, pixels, why)) return false;
      for (const std::string& pixel_name : pixels) {
        std::uint64_t pixel;
        if (numbered(pixel_name, "Npix=", ".parquet", pixel) ||
            numbered(pixel_name, "Npix=", "", pixel))
          found.emplace_back(order, pixel, joined(pixel_dir, pixel_name));
      }
    }
  }
  std::sort(found.begin(), found.end());
  // One partition in two places (Npix=P.parquet beside an Npix=P
  // directory, or under two Dir=D) would have its rows read twice.
  const std::string prefix = catalogue.ends_with('/') ? catalogue : catalogue + "/";
  const auto inside = [&](const std::string& file) {
    return file.starts_with(prefix) ? file.substr(prefix.size()) : file;
  };
  for (std::size_t k = 1; k < found.size(); ++k)
    if (std::get<0>(found[k - 1]) == std::get<0>(found[k]) &&
        std::get<1>(found[k - 1]) == std::get<1>(found[k])) {
      why = "the partition Norder=" + std::to_string(std::get<0>(found[k])) +
            ", Npix=" + std::to_string(std::get<1>(found[k])) + " is in two places, " +
            inside(std::get<2>(found[k - 1])) + " and " + inside(std::get<2>(found[k])) +
            ": which one holds its rows cannot be told";
      return false;
    }
  // A partition the catalogue lists and its copy lacks fails the reading:
  // the rest would pass for the whole catalogue. So does one it does not
  // list (left by an earlier writing, copied in by hand): its rows are no
  // part of the catalogue.
  auto listed = listed_partitions(joined(catalogue, "partition_info.csv"));
  for (const auto& [order, pixel] : listed) {
    const auto at =
        std::lower_bound(found.begin(), found.end(), std::make_tuple(order, pixel, std::string()));
    if (at == found.end() || std::get<0>(*at) != order || std::get<1>(*at) != pixel) {
      why = "partition_info.csv lists the partition Norder=" + std::to_string(order) +
            ", Npix=" + std::to_string(pixel) +
            ", which is not in dataset/: the catalogue is not whole";
      return false;
    }
  }
  std::sort(listed.begin(), listed.end());
  if (!listed.empty())
    for (const auto& [order, pixel, file] : found)
      if (!std::binary_search(listed.begin(), listed.end(), std::make_pair(order, pixel))) {
        why = inside(file) +
              " is a partition that partition_info.csv does not list: it is no part of the "
              "catalogue";
        return false;
      }
  for (const auto& [order, pixel, file] : found)
    if (!add_partition(file, partitions, why)) return false;
  if (partitions.empty()) {
    why = "a HATS catalogue without partitions (dataset/Norder=K/Dir=D/Npix=P.parquet)";
    return false;
  }
  return true;
}

}  // namespace hueprep::parquet
