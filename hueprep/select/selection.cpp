#include "hueprep/select/selection.h"

#include "hueprep/select/object_ids.h"

namespace hueprep {

void selection::store(const float colour[4], const float error[4]) {
  // Past the tables' size the objects are still counted, so that the failure
  // can say how many rows the catalogue needs.
  if (!rows_.full()) {
    rows_.add(colour, error);
    if (ids_) rows_.add_id(number_, object_ids::cut(id_));
  }
  ++counts_.selected;
}

bool selection::bad_run(std::int64_t first, std::int64_t lines, const char* why) {
  if (outcome_.bad_lines == 0) {
    outcome_.first_bad_line = first;
    outcome_.bad_line_reason = why;
  }
  outcome_.bad_lines += lines;
  switch (on_bad_line_) {
    case bad_line_mode::stop:
      outcome_.stopped_early = true;
      return false;
    case bad_line_mode::fail:
      outcome_.status = catalogue_status::bad_line;
      return false;
    case bad_line_mode::skip:
      break;
  }
  return true;
}

}  // namespace hueprep
