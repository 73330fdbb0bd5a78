#pragma once
// What the two fast readers of a value slice share, the slice reader (any
// layout) and the layout reader (layouts that repeat): the window they look
// at, the most values they read, and one API --
//
//   explicit reader(int count);                 // `count` values per slice
//   bool find(const char* first, std::size_t size);
//   float value(int i) const;                    // i < count, once found
//
// find() takes the slice [first, first + size), size < slice_window, and
// returns false when read_reals must decide; the bytes [first - 8,
// first + slice_window) must be readable, and those outside the slice do not
// affect the result. value() converts value i on demand, so that a caller can
// leave the values it turns out not to need; the slice must still be there.
#include <cstddef>

namespace hueprep::numbers {

// A bit per byte of the window in a 64-bit mask.
constexpr std::size_t slice_window = 64;
constexpr int slice_values = 10;

}  // namespace hueprep::numbers
