/*
 * Gathers places row by row and turns them into bytes and back. in_catalogue sets the catalogue
 * that later add calls record; append_bytes takes each row's catalogue from the bytes instead and
 * leaves the current one alone. Both ways end in add_place, so rows keep the order of the calls.
 */
#include "hueprep/select/object_places.h"

#include <cstring>

#include "hueprep/base/byte_record.h"

namespace hueprep {

void object_places::in_catalogue(std::size_t catalogue, const char* unit, bool identifier) {
  current_ = catalogue;
  seen_ = true;
  // One "row" catalogue clears this for good: "line", "row", "line" still gives false.
  if (std::strcmp(unit, "line") != 0) all_lines_ = false;
  any_id_ = any_id_ || identifier;
}

void object_places::add(std::int64_t number, std::string_view id) {
  add_place(current_, number, id);
}

void object_places::add_place(std::size_t catalogue, std::int64_t number, std::string_view id) {
  const std::string_view kept = ids_.keep(id);
  // The pointer is into what ids_ returned, not the caller's `id`.
  places_.push_back({catalogue, number, kept.data(), kept.size()});
  any_id_ = any_id_ || !id.empty();
}

// seen, all lines, any identifier, the row count, then each row's
// catalogue, number and identifier.
std::string object_places::to_bytes() const {
  byte_writer out;
  out.put(static_cast<std::uint8_t>(seen_));
  out.put(static_cast<std::uint8_t>(all_lines_));
  out.put(static_cast<std::uint8_t>(any_id_));
  out.put(static_cast<std::uint64_t>(places_.size()));
  for (std::size_t k = 0; k < places_.size(); ++k) {
    out.put(static_cast<std::uint64_t>(places_[k].catalogue));
    out.put(places_[k].number);
    out.put(std::string_view(places_[k].id, places_[k].id_size));
  }
  return std::move(out.bytes);
}

bool object_places::append_bytes(std::string_view bytes) {
  byte_reader in(bytes);
  std::uint8_t seen = 0, all_lines = 0, any_id = 0;
  std::uint64_t rows = 0;
  // The reads must follow the order and widths to_bytes writes.
  in.get(seen);
  in.get(all_lines);
  in.get(any_id);
  in.get(rows);
  if (seen != 0) {
    seen_ = true;
    all_lines_ = all_lines_ && all_lines != 0;
  }
  any_id_ = any_id_ || any_id != 0;
  // The ok() test ends the loop when the count promises more rows than the bytes hold; rows added
  // before that stay.
  for (std::uint64_t k = 0; k < rows && in.ok(); ++k) {
    std::uint64_t catalogue = 0;
    std::int64_t number = 0;
    std::string_view id;
    in.get(catalogue);
    in.get(number);
    in.get(id);
    add_place(static_cast<std::size_t>(catalogue), number, id);
  }
  return in.whole();
}

}  // namespace hueprep
