#pragma once
// The ten values of a line of the survey's fixed-column catalogue: u, err u,
// g, err g, r, err r, i, err i, z, err z, in columns 164 to 218.
//
// The policy of reading them fast lives here: the layout reader for a layout
// met before, the slice reader for any other, both only where a whole window
// past the slice start lies inside the line; the layout reader rested on
// catalogues whose layout keeps changing; read_reals, the definition of the
// values, for every slice the fast readers leave. Most objects are turned
// away on their errors, so those are converted first, and the magnitudes
// only for objects that may pass.
#include <algorithm>
#include <cstddef>
#include <string_view>

#include "hueprep/formats/errors_first.h"
#include "hueprep/numbers/free_format.h"
#include "hueprep/numbers/layout_reader.h"
#include "hueprep/numbers/slice_reader.h"

namespace hueprep {

class fixed_columns {
 public:
  static constexpr std::size_t slice_begin = 163;  // column 164, from 0
  static constexpr std::size_t slice_end = 218;

  // Whether columns 164-218 of `line` hold ten numbers: read_reals, the
  // definition of the values, reads them.
  static bool holds_ten_numbers(std::string_view line) {
    if (line.size() <= slice_begin) return false;
    float record[10];
    return numbers::read_reals(line.data() + slice_begin,
                               line.data() + std::min(line.size(), slice_end), record,
                               10) == numbers::read_status::ok;
  }

  enum class result {
    read,         // all ten values are in the record
    turned_away,  // the errors decided: the magnitudes were not converted
    bad,          // columns 164-218 do not hold ten numbers
  };

  // Reads the values of `line` into `record`, the errors first: when `sink`
  // turns the object away on them, the reading stops there. The general
  // path reads all ten values and asks nothing.
  result read(std::string_view line, float record[10], const record_sink& sink) {
    if (line.size() <= slice_begin) return result::bad;
    const char* slice = line.data() + slice_begin;
    const char* stop = line.data() + std::min(line.size(), slice_end);
    const auto size = static_cast<std::size_t>(stop - slice);
    // The fast readers look at a whole window past the slice start, and at
    // the 8 bytes before it, all inside a full-length line.
    const bool windowed = line.size() >= slice_begin + numbers::slice_window;
    auto errors_first = [&](const auto& reader) {
      const bool passes = passes_errors_first(sink, record, [&](int k) {
        record[k] = reader.value(k);
        return true;
      });
      return passes ? result::read : result::turned_away;
    };
    const bool try_layouts = layout_misses_ < misses_to_rest || (++rested_ & 15) == 0;
    if (windowed && try_layouts && layouts_.find(slice, size)) {
      layout_misses_ = 0;
      return errors_first(layouts_);
    }
    if (windowed && slices_.find(slice, size)) {
      layout_misses_ += try_layouts;
      return errors_first(slices_);
    }
    return numbers::read_reals(slice, stop, record, 10) == numbers::read_status::ok ? result::read
                                                                                    : result::bad;
  }

 private:
  // Where the layout changes from line to line, the layout reader finds no
  // plan and costs its look-up: after many misses running it is tried on
  // every sixteenth line only, until it finds plans again.
  static constexpr int misses_to_rest = 32;
  int layout_misses_ = 0;
  unsigned rested_ = 0;
  numbers::layout_reader layouts_{10};
  numbers::slice_reader slices_{10};
};

}  // namespace hueprep
