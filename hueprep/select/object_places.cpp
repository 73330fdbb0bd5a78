#include "hueprep/select/object_places.h"

#include <cstring>

namespace hueprep {

void object_places::in_catalogue(std::size_t catalogue, const char* unit) {
  current_ = catalogue;
  seen_ = true;
  if (std::strcmp(unit, "line") != 0) all_lines_ = false;
}

void object_places::add(std::int64_t number, std::string_view id) {
  const std::string_view kept = ids_.keep(id);
  places_.push_back({current_, number, kept.data(), kept.size()});
  any_id_ = any_id_ || !id.empty();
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
  put(bytes, static_cast<std::uint64_t>(places_.size()));
  for (std::size_t k = 0; k < places_.size(); ++k) {
    put(bytes, static_cast<std::uint64_t>(places_[k].catalogue));
    put(bytes, places_[k].number);
    put(bytes, static_cast<std::uint64_t>(places_[k].id_size));
  }
  for (std::size_t k = 0; k < places_.size(); ++k) bytes.append(places_[k].id, places_[k].id_size);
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
  // The rows' catalogues, numbers and identifiers' sizes, then the
  // identifiers, one after the other.
  std::string_view ids = bytes.substr(static_cast<std::size_t>(rows) * 3 * sizeof(std::uint64_t));
  for (std::uint64_t k = 0; k < rows; ++k) {
    const auto catalogue = static_cast<std::size_t>(take<std::uint64_t>(bytes));
    const auto number = take<std::int64_t>(bytes);
    const auto id_size = static_cast<std::size_t>(take<std::uint64_t>(bytes));
    const std::string_view kept = ids_.keep(ids.substr(0, id_size));
    ids.remove_prefix(id_size);
    places_.push_back({catalogue, number, kept.data(), kept.size()});
    any_id_ = any_id_ || id_size != 0;
  }
}

}  // namespace hueprep
