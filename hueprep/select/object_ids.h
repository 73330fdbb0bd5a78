#pragma once
// The --ids file: for each row of var.dat, in the same order, where its
// object stands in the catalogue -- its line number, or a table's row number,
// from 1 -- and, for a table, the value of its identifier column, so that
// the rows can be matched back to the objects.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hueprep/select/object_places.h"

namespace hueprep {

class object_ids {
 public:
  // Writes to `fd`, through a buffer, unless it is negative; keeps the
  // places in `places` too when it is not nullptr (the table of the
  // selection).
  explicit object_ids(int fd, object_places* places = nullptr) : fd_(fd), places_(places) {}
  object_ids(const object_ids&) = delete;
  object_ids& operator=(const object_ids&) = delete;

  // The most bytes of an identifier kept (a line holds up to twice as
  // many: its line ends and backslashes are written as two).
  static constexpr std::size_t most_id = 256;

  // `id` cut to most_id bytes; of UTF-8 text, before the character the cut
  // would split.
  static std::string_view cut(std::string_view id);

  // One line: "NUMBER" or "NUMBER ID"; of a reading of several catalogues,
  // the catalogue's name first: "CATALOGUE NUMBER ID". A line end in the
  // name or the identifier is written "\n" or "\r", and so a backslash
  // "\\", so that each object stays on a line of its own and its text can
  // be read back.
  void add(std::int64_t number, std::string_view id, std::string_view catalogue = {});

  // The catalogue (its index), its unit ("line", "row") and whether it has
  // an identifier column, of the lines added next, for the places kept.
  void in_catalogue(std::size_t catalogue, const char* unit, bool identifier = false) {
    if (places_ != nullptr) places_->in_catalogue(catalogue, unit, identifier);
  }

  // Writes what the buffer holds: false, with errno set, when a write failed
  // (then or before).
  bool flush();

 private:
  int fd_;
  object_places* places_;
  bool failed_ = false;
  int error_ = 0;
  std::size_t used_ = 0;
  char buffer_[1 << 16];
};

}  // namespace hueprep
