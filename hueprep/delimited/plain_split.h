#pragma once
// The fast path of reading a record of delimited text: a record without
// quotes, its bytes classified 16 at a time into masks, a bit per byte, of
// its delimiters, digits, points and minus signs. The fields end at the
// delimiters; a field of the plain form (an optional leading minus, one to
// seven digits, at most one point) is told by its bits, and converted from
// one 8-byte load (plain_decimal.h). Fields and values are those that
// split_fields and read_reals, the general reading, give; a record with a
// quote is left to them.
#include <cstdint>
#include <string_view>
#include <vector>

#include "hueprep/text/plain_decimal.h"

namespace hueprep::delimited {

class plain_row {
 public:
  // Splits `record`, once a CR at its end is taken off. False when it holds
  // a quote, or the delimiter is a blank (whose runs count as one):
  // split_fields must decide.
  bool split(std::string_view record, char delimiter);

  std::size_t fields() const { return ends_.size(); }

  std::string_view field(std::size_t k) const {
    const std::uint32_t start = k == 0 ? 0 : ends_[k - 1] + 1;
    return record_.substr(start, ends_[k] - start);
  }

  // Field k when it is a plain decimal whose 8 bytes before its end lie in
  // the record: how to convert it, with value().
  struct plain_field {
    std::uint32_t end;
    int offset;           // the field's start in the 8 bytes that end with its last
    std::uint64_t point;  // its point's bit, in those 8 bytes
    bool negative;
  };
  bool plain(std::size_t k, plain_field& f) const;  // inline, below: once per field
  float value(const plain_field& f) const {
    return text::read_decimal_word(record_.data() + f.end - 8,
                                   text::decimal_word_of(f.offset, 7, f.point, f.negative));
  }

 private:
  // Records up to this long take the fast path (archives' rows are a few
  // hundred bytes; one of thousands of columns goes the general way).
  static constexpr std::size_t most_words = 64;

  // Bits [at, at + 64) of a mask; the word after the record's last is 0.
  static std::uint64_t bits(const std::uint64_t* mask, std::uint32_t at) {
    const std::uint32_t shift = at % 64;
    return mask[at / 64] >> shift | (mask[at / 64 + 1] << 1) << (63 - shift);
  }

  std::string_view record_;
  std::vector<std::uint32_t> ends_;
  // A bit per byte: digits and points (the bytes of a number but its sign),
  // points, minus signs.
  // Two words beyond a record of most_words words: the one its bytes may
  // end in, and a zero word after it, for bits().
  std::uint64_t number_[most_words + 2], point_[most_words + 2], minus_[most_words + 2];
};

inline bool plain_row::plain(std::size_t k, plain_field& f) const {
  const std::uint32_t start = k == 0 ? 0 : ends_[k - 1] + 1, end = ends_[k];
  const std::uint32_t size = end - start;
  // Nine bytes at most (a minus sign, seven digits, a point), and the eight
  // before the end inside the record.
  if (size == 0 || size > 9 || end < 8) return false;
  const std::uint64_t field = (std::uint64_t{1} << size) - 1;
  const std::uint64_t number = bits(number_, start) & field;
  const std::uint64_t points = bits(point_, start) & field;
  const std::uint64_t minus = bits(minus_, start) & 1;
  // Every byte a digit, but one point and a leading minus sign at most, and
  // a digit at least (no popcount: x86-64 has no such instruction before
  // POPCNT).
  if ((number | minus) != field || (points & (points - 1)) != 0 || number == points ||
      size - (points != 0) - minus > 7)
    return false;
  // The 8-byte word that ends with the field's last byte: the field starts
  // `offset` bytes into it (-1: a minus sign just before it).
  f.end = end;
  f.offset = static_cast<int>(start) - (static_cast<int>(end) - 8);
  f.point = f.offset >= 0 ? points << f.offset : points >> 1;
  f.negative = minus != 0;
  return true;
}

}  // namespace hueprep::delimited
