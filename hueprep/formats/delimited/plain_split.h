#pragma once
// The fast path of reading a record of delimited text: a record without
// quotes, split at its delimiters found 16 bytes at a time. A field of the
// plain form (an optional leading minus, one to seven digits, at most one
// point) is told from the 8 bytes that end with it, and converted from them
// (plain_decimal.h); the fields a table reads are told all at once, four to
// a vector where the processor has AVX2. Fields and values are those that
// split_fields and read_reals, the general reading, give; a record with a
// quote is left to them, and so is a field of nine bytes (a minus, seven
// digits and a point) or one that ends in the record's first 8 bytes. A
// flux, a double of up to 15 digits, is told and converted from the 16
// bytes that end with it (short_double.h).
#include <cstdint>
#include <cstring>
#include <string_view>

#include "hueprep/numbers/plain_decimal.h"
#include "hueprep/numbers/short_double.h"

namespace hueprep::delimited {

class plain_row {
 public:
  // Splits `record`, once a CR at its end is taken off. False when it holds
  // a quote, or the delimiter is a blank (whose runs count as one), or it is
  // longer than the fast path takes: split_fields must decide.
  bool split(std::string_view record, char delimiter);

  std::size_t fields() const { return fields_; }

  std::string_view field(std::size_t k) const {
    const std::uint32_t start = bounds_[k] + 1;
    return record_.substr(start, bounds_[k + 1] - start);
  }

  // How the fields are told: a 64-bit word at a time, or four words to an
  // AVX2 vector (only where numbers::has_avx2()). Both give the same.
  enum class lanes { words, avx2 };
  static lanes best_lanes();

  plain_row() : best_(best_lanes()) {}

  // The most fields plain() tells at once.
  static constexpr int most_plain = 16;

  // Which of the fields at `positions` (`count` of them, at most
  // most_plain) of the record last split are plain decimals of at most 8
  // bytes that end past the record's first 8: bit k for positions[k], whose
  // value(k) is then ready. The others are for the general reading.
  unsigned plain(const std::size_t* positions, int count, lanes how);
  unsigned plain(const std::size_t* positions, int count) { return plain(positions, count, best_); }

  // The value of the field at positions[k], once plain() has told it plain.
  float value(int k) const { return numbers::read_plain_digits(digits_[k], points_[k], minus_[k]); }

  // The field at `position` of the record last split read as a flux is
  // printed (numbers/short_double.h), into `value`: false when it is not of
  // that form, or ends in the record's first 16 bytes.
  bool short_double(std::size_t position, double& value) const {
    const std::uint32_t end = bounds_[position + 1], size = end - (bounds_[position] + 1);
    return end >= 16 && numbers::read_short_double(record_.data() + end, size, value);
  }

 private:
  // Records up to this long take the fast path (archives' rows are a few
  // hundred bytes; one of thousands of columns goes the general way).
  static constexpr std::size_t most_bytes = 4096;

  // What plain() gathers of one field from the record, for either lanes.
  struct gathered {
    std::uint64_t word;  // the 8 bytes that end the field
    std::uint32_t size;  // its bytes; 0 when it ends in the record's first 8
  };
  gathered gather(std::size_t position) const {
    const std::uint32_t end = bounds_[position + 1], size = end - (bounds_[position] + 1);
    std::uint64_t word;
    std::memcpy(&word, record_.data() + (end >= 8 ? end : 8) - 8, sizeof word);
    return {word, end >= 8 ? size : 0};
  }
  unsigned plain_words(const std::size_t* positions, int count);
  unsigned plain_avx2(const std::size_t* positions, int count);

  lanes best_;

  std::string_view record_;
  std::size_t fields_ = 0;
  // bounds_[k + 1] is where field k ends (at its delimiter, or at the
  // record's end); bounds_[0] is one before the record's start, so that
  // every field starts one past the bound before it.
  std::uint32_t bounds_[most_bytes + 2] = {~std::uint32_t{0}};
  // What value(k) converts.
  alignas(32) std::uint64_t digits_[most_plain];
  alignas(32) std::uint64_t points_[most_plain];
  alignas(32) std::uint64_t minus_[most_plain];
};

}  // namespace hueprep::delimited
