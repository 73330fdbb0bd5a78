#include "hueprep/select/object_places.h"

#include <cstring>

namespace hueprep {

void object_places::in_catalogue(std::size_t catalogue, const char* unit) {
  current_ = catalogue;
  seen_ = true;
  if (std::strcmp(unit, "line") != 0) all_lines_ = false;
}

void object_places::add(std::int64_t number, std::string_view id) {
  catalogues_.push_back(current_);
  numbers_.push_back(number);
  ids_.append(id);
  id_ends_.push_back(ids_.size());
}

namespace {

template <class T>
void put(std::string& bytes, const T& value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}
template <class T>
T take(std::string_view& bytes) {
  T value{};
  std::memcpy(&value, bytes.data(), sizeof value);
  bytes.remove_prefix(sizeof value);
  return value;
}

}  // namespace

// seen, all lines, the row count, then each row's catalogue, number and
// identifier's length, then the identifiers.
std::string object_places::to_bytes() const {
  std::string bytes;
  put(bytes, static_cast<std::uint8_t>(seen_));
  put(bytes, static_cast<std::uint8_t>(all_lines_));
  put(bytes, static_cast<std::uint64_t>(numbers_.size()));
  for (std::size_t k = 0; k < numbers_.size(); ++k) {
    put(bytes, static_cast<std::uint64_t>(catalogues_[k]));
    put(bytes, numbers_[k]);
    put(bytes, static_cast<std::uint64_t>(id_ends_[k] - (k == 0 ? 0 : id_ends_[k - 1])));
  }
  bytes += ids_;
  return bytes;
}

void object_places::append_bytes(std::string_view bytes) {
  const bool seen = take<std::uint8_t>(bytes) != 0;
  const bool all_lines = take<std::uint8_t>(bytes) != 0;
  if (seen) {
    seen_ = true;
    all_lines_ = all_lines_ && all_lines;
  }
  const auto rows = take<std::uint64_t>(bytes);
  std::size_t end = ids_.size();
  for (std::uint64_t k = 0; k < rows; ++k) {
    catalogues_.push_back(static_cast<std::size_t>(take<std::uint64_t>(bytes)));
    numbers_.push_back(take<std::int64_t>(bytes));
    end += static_cast<std::size_t>(take<std::uint64_t>(bytes));
    id_ends_.push_back(end);
  }
  ids_.append(bytes);
}

}  // namespace hueprep
