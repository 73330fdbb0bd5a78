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

}  // namespace hueprep
