#pragma once
// The fast path of reading a record of delimited text: a record without
// quotes, split at its delimiters found 16 bytes at a time. A field of the
// plain form (an optional leading minus, one to seven digits, at most one
// point) is told from the 8 bytes that end with it, and converted from them
// (plain_decimal.h). Fields and values are those that split_fields and
// read_reals, the general reading, give; a record with a quote is left to
// them.
#include <cstdint>
#include <string_view>

#include "hueprep/numbers/plain_decimal.h"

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
    numbers::plain_word word;
  };
  bool plain(std::size_t k, plain_field& f) const {
    const std::uint32_t start = k == 0 ? 0 : ends_[k - 1] + 1;
    f.end = ends_[k];
    return f.end >= 8 &&
           numbers::plain_word_of(record_.data() + start, record_.data() + f.end, f.word);
  }
  float value(const plain_field& f) const {
    return numbers::read_plain_word(record_.data() + f.end, f.word);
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

}  // namespace hueprep::delimited
