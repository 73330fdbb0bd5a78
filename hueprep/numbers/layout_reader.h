#pragma once
// Fast reading of a value slice whose layout repeats from line to line.
//
// A catalogue writes its columns in fixed formats, so the slices of its lines
// fall into a handful of layouts: where the blanks are, where each value
// starts and ends, where its point and sign stand. A layout of blanks and
// plain decimals (an optional leading minus, one to seven digits, at most one
// point) is worked out once into a plan. A later slice picks a remembered
// plan by where its blanks and points are, is checked against the plan's
// template with a few vector operations, and has each value converted from
// one 8-byte load, with no per-character loop. A layout gets its plan the
// second time running that its set meets it.
//
// The values are those read_reals gives; a slice in any other form is left to
// it (find() returns false).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hueprep/numbers/plain_decimal.h"
#include "hueprep/numbers/value_slice.h"

namespace hueprep::numbers {

class layout_reader {
 public:
  static constexpr std::size_t window = slice_window;
  static constexpr int max_values = slice_values;

  // The API of value_slice.h; with more than max_values, none fast.
  explicit layout_reader(int count);
  bool find(const char* first, std::size_t size);
  float value(int i) const { return read_decimal_word(first_, found_->values[i]); }

 private:
  // Bit i of each mask stands for byte i of the slice.
  struct layout_key {
    std::uint64_t nonblank = 0, point = 0, minus = 0;
  };

  // A slice is in the plan's layout when each byte b, with e and s the
  // bytes of `expect` and `spread` at its place, has (b ^ e) <= s: a blank,
  // point or minus sign where the layout has one (e is that character, s is
  // 0), a digit where it has a digit (e is '0', s is 9), anything past the
  // slice (s is 255).
  struct plan {
    unsigned char expect[window];
    unsigned char spread[window];
    std::size_t size = 0;
    std::uint64_t marks = 0;          // where its blanks and points are, a bit per byte
    bool known = false;               // the slot holds a layout
    bool usable = false;              // and that layout is plain
    decimal_word values[max_values];  // how to convert each value
  };

  // Remembered plans: two ways in each of 16 sets, the way used last tried
  // first, the other replaced by a new layout.
  static constexpr int sets = 16;

  void build(const layout_key& key, std::size_t size, plan& p) const;
  static bool fits(const plan& p, const char* first, std::size_t size, std::uint64_t marks);

  int count_;
  const char* first_ = nullptr;  // the slice last found
  const plan* found_ = nullptr;  // and its plan
  plan plans_[sets][2];
  unsigned char recent_[sets] = {};
  std::uint64_t met_[sets] = {};  // the blanks and points of the new layout met last
};

}  // namespace hueprep::numbers
