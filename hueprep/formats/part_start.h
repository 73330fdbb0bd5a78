#pragma once
// Where a part of a catalogue read in byte ranges starts: at the first line
// that starts at its first byte or after, a line that starts before it
// being the part before's.
#include <cstdint>
#include <string_view>

#include "hueprep/source/line_reader.h"

namespace hueprep {

// Goes to the first line of `lines` that starts at `begin` or after, unless
// the reading is there already: false when the text cannot be read.
inline bool start_part(line_reader& lines, std::uint64_t begin) {
  if (begin <= lines.position()) return true;
  // The byte before the part tells whether a line starts at its first.
  if (!lines.restart_at(begin - 1)) return false;
  std::string_view before;
  return lines.next(before) != line_status::failed;
}

}  // namespace hueprep
