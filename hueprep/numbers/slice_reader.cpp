#include "hueprep/numbers/slice_reader.h"

namespace hueprep::numbers {
namespace {

static_assert(slice_reader::window == 64, "one bit per byte of the slice in a 64-bit mask");

// Whether `bits` holds eight ones in a row, and nine.
std::uint64_t eight_in_a_row(std::uint64_t bits) {
  bits &= bits >> 1;
  bits &= bits >> 2;
  return bits & (bits >> 4);
}
std::uint64_t nine_in_a_row(std::uint64_t bits) { return eight_in_a_row(bits) & (bits >> 8); }

}  // namespace

bool slice_reader::find(const char* first, std::size_t size) {
  // Below 64 bytes, a carry out of the slice's last byte stays in the word.
  if (count_ > max_values || size >= window) return false;
  const byte_classes c = avx2_ ? classify_avx2(first) : classify_sse2(first);
  const std::uint64_t nonblank = ~c.blank & ((std::uint64_t{1} << size) - 1);
  const std::uint64_t all_starts = nonblank & ~(nonblank << 1);
  const std::uint64_t all_ends = nonblank & ~(nonblank >> 1);
  // The last value asked for: its start and end are the count-th ones. The
  // values themselves are found when they are asked for.
  if (count_ < 1) return false;
  std::uint64_t starts = all_starts, ends = all_ends;
  for (int i = 1; i < count_; ++i) {
    starts &= starts - 1;
    ends &= ends - 1;
  }
  if (starts == 0) return false;  // fewer values than asked for
  const int end = __builtin_ctzll(ends);

  // The bytes of the values taken, checked all at once. A bit per byte of
  // the slice up to the end of the last value.
  const std::uint64_t taken = (std::uint64_t{2} << end) - 1;
  const std::uint64_t values = nonblank & taken, digit = c.digit & taken;
  const std::uint64_t point = c.point & taken, minus = c.minus & taken;
  std::uint64_t wrong = values & ~(digit | point | minus);  // any other byte
  wrong |= minus & ~all_starts;                             // a sign inside a value
  // Adding its points to a value carries the first through the rest of it,
  // so that a second point is set again.
  wrong |= (values + point) & point;
  // A value of signs and points only: a run of them that starts a value,
  // with one added, carries past the value's end onto a blank.
  const std::uint64_t signs = values & ~digit;
  const std::uint64_t sign_starts = signs & ~(signs << 1) & all_starts;
  wrong |= (signs + sign_starts) & ~signs & ~values & (taken << 1 | 1);
  // More than seven digits: eight in a row, or nine digits and a point.
  wrong |= eight_in_a_row(digit) | nine_in_a_row(values & ~minus);
  if (wrong != 0) return false;
  first_ = first;
  points_ = c.point;
  minus_ = c.minus;
  starts_ = all_starts;
  ends_ = all_ends;
  return true;
}

}  // namespace hueprep::numbers
