#pragma once
// The fast path of reading a record of delimited text: a record without
// quotes, split at its delimiters found 16 bytes at a time. A field of the
// plain form (an optional leading minus, one to seven digits, at most one
// point) is told from the 8 bytes that end with it, all classified at once
// in one word, and converted from them (plain_decimal.h). Fields and values
// are those that split_fields and read_reals, the general reading, give; a
// record with a quote is left to them.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "hueprep/text/plain_decimal.h"

namespace hueprep::delimited {

class plain_row {
 public:
  // Splits `record`, once a CR at its end is taken off. False when it holds
  // a quote, or the delimiter is a blank (whose runs count as one), or it is
  // longer than the fast path takes: split_fields must decide.
  bool split(std::string_view record, char delimiter);

  std::size_t fields() const { return fields_; }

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
  static constexpr std::size_t most_bytes = 4096;

  std::string_view record_;
  std::size_t fields_ = 0;
  // Where each field ends: at its delimiter, or at the record's end.
  std::uint32_t ends_[most_bytes + 1];
};

inline bool plain_row::plain(std::size_t k, plain_field& f) const {
  const std::uint32_t start = k == 0 ? 0 : ends_[k - 1] + 1, end = ends_[k];
  const std::uint32_t size = end - start;
  // Nine bytes at most (a minus sign, seven digits, a point), and the eight
  // before the end inside the record.
  if (size == 0 || size > 9 || end < 8) return false;
  const bool negative = record_[start] == '-';
  const std::uint32_t unsigned_size = size - negative;  // the digits and point
  if (unsigned_size == 0 || unsigned_size > 8) return false;
  // The word of the 8 bytes that end with the field: its unsigned part is
  // the top unsigned_size bytes (x86-64 is little-endian). Each byte minus
  // '0' is a digit's value below 10, a point 0x1E, anything else more; the
  // tests add no carry from byte to byte, so each byte's answer is exact.
  std::uint64_t word;
  std::memcpy(&word, record_.data() + end - 8, sizeof word);
  constexpr std::uint64_t ones = 0x0101010101010101, high = ones * 0x80, low7 = ones * 0x7F;
  const std::uint64_t in_field = ~std::uint64_t{0} << (64 - 8 * unsigned_size) & high;
  const std::uint64_t x = word ^ (ones * '0');
  const std::uint64_t not_digit = (((x & low7) + ones * (0x80 - 10)) | x) & in_field;
  const std::uint64_t p = x ^ (ones * ('.' ^ '0'));
  const std::uint64_t point = ~(((p & low7) + low7) | p) & in_field;
  // Every byte a digit but one point at most, and one to seven digits.
  if (not_digit != point || (point & (point - 1)) != 0 || unsigned_size - (point != 0) - 1 > 6)
    return false;
  f.end = end;
  f.offset = static_cast<int>(start) - (static_cast<int>(end) - 8);  // -1: a minus just before
  f.point = point != 0 ? std::uint64_t{1} << (__builtin_ctzll(point) / 8) : 0;
  f.negative = negative;
  return true;
}

}  // namespace hueprep::delimited
