#include "hueprep/numbers/layout_reader.h"

#include <bit>
#include <cstring>

#include "hueprep/numbers/byte_classes.h"

// SSE2 is part of x86-64, the one platform the numerics are written for.
#include <emmintrin.h>

namespace hueprep::numbers {
namespace {

// blanks_or_points: where the blanks and points are, in one mask, to pick a
// plan; layouts differ in those places nearly always, and two that do not
// can share a set.
// matches: whether the slice is in a plan's layout (see plan).
std::uint64_t blanks_or_points(const char* first) {
  const __m128i space = _mm_set1_epi8(' '), dot = _mm_set1_epi8('.');
  std::uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 16 * k));
    const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(bytes, space), _mm_cmpeq_epi8(bytes, dot));
    mask |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(marks)))
            << (16 * k);
  }
  return mask;
}

bool matches(const char* first, const unsigned char* expect, const unsigned char* spread) {
  __m128i all = _mm_set1_epi8(-1);
  for (int k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 16 * k));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(expect + 16 * k));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(spread + 16 * k));
    const __m128i off = _mm_xor_si128(bytes, e);
    all = _mm_and_si128(all, _mm_cmpeq_epi8(_mm_max_epu8(off, s), s));
  }
  return _mm_movemask_epi8(all) == 0xFFFF;
}

static_assert(layout_reader::window == 64, "one bit per byte of the slice in a 64-bit mask");

}  // namespace

layout_reader::layout_reader(int count) : count_(count) {}

// Works out the plan of a layout, or marks it not usable: fewer than count_
// values, or one that is not a plain decimal of at most seven digits.
void layout_reader::build(const layout_key& key, std::size_t size, plan& p) const {
  for (std::size_t i = 0; i < window; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    p.expect[i] = i >= size                   ? 0
                  : (key.point & bit) != 0    ? '.'
                  : (key.minus & bit) != 0    ? '-'
                  : (key.nonblank & bit) != 0 ? '0'
                                              : ' ';
    p.spread[i] = i >= size ? 255 : p.expect[i] == '0' ? 9 : 0;
  }
  p.size = size;
  p.known = true;
  p.usable = false;
  if (count_ > max_values) return;
  std::uint64_t rest = key.nonblank;
  for (int i = 0; i < count_; ++i) {
    if (rest == 0) return;
    const int start = std::countr_zero(rest);
    const int length = std::countr_one(rest >> start);
    const int end = start + length;
    const std::uint64_t token =
        (length == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1) << start;
    rest &= ~token;
    const std::uint64_t minus = key.minus & token, point = key.point & token;
    const bool negative = minus != 0;
    if (negative && minus != (std::uint64_t{1} << start)) return;  // a sign inside a value
    if ((point & (point - 1)) != 0) return;                        // two points
    const int digits = length - negative - (point != 0);
    if (digits < 1 || digits > 7) return;

    p.values[i] = decimal_word_of(start, end - 1, point, negative);
  }
  p.usable = true;
}

bool layout_reader::fits(const plan& p, const char* first, std::size_t size, std::uint64_t marks) {
  // The blanks and points first: they differ in nearly every other layout.
  return p.known && p.marks == marks && p.size == size && matches(first, p.expect, p.spread);
}

bool layout_reader::find(const char* first, std::size_t size) {
  if (size >= window) return false;
  const std::uint64_t in_slice = (std::uint64_t{1} << size) - 1;
  const std::uint64_t marks = blanks_or_points(first) & in_slice;
  const auto set = static_cast<std::size_t>((marks * 0x9E3779B97F4A7C15u) >> 60);
  const plan* p = &plans_[set][recent_[set]];
  if (!fits(*p, first, size, marks)) {
    plan& other = plans_[set][recent_[set] ^ 1];
    if (!fits(other, first, size, marks)) {
      // A new layout. Working out its plan costs as much as reading
      // dozens of slices, so it is done only for a layout met twice
      // running in its set: a catalogue whose layout varies from line to
      // line is left to the slice reader.
      if (met_[set] != marks) {
        met_[set] = marks;
        return false;
      }
      const byte_classes c = classify_sse2(first);
      if (((c.blank | c.point | c.minus | c.digit) & in_slice) != in_slice) return false;
      build({~c.blank & in_slice, c.point & in_slice, c.minus & in_slice}, size, other);
      other.marks = marks;
    }
    recent_[set] ^= 1;
    p = &other;
  }
  if (!p->usable) return false;
  first_ = first;
  found_ = p;
  return true;
}

}  // namespace hueprep::numbers
