/*
 * Cuts a stream of binary table rows, arriving in pieces of any size, into fields and hands each
 * finished row to a reader. Rows of one fixed, moderate width can take a quick path that points
 * straight into the piece and copies only a row split between two. Other rows go through a small
 * state machine: null flags if there are any, then for each field an element count when its length
 * varies, then its bytes. Both paths keep their state between calls, and stop as soon as the
 * reader declines to go on.
 */
#include "hueprep/formats/votable/binary_rows.h"

#include <algorithm>
#include <cstdint>

namespace hueprep::votable {
namespace {

// A row of one width is copied whole when it runs over two pieces: up to
// this width; a wider row is taken field by field.
constexpr std::uint64_t widest_whole_row = 1 << 20;

std::uint32_t big_endian_32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The bytes of a variable array of `units` units of its last dimension,
// each of `per_unit` elements of `type` (arraysize="3x*": 3); more than
// any stream holds when that overflows, so that the row never ends.
std::uint64_t variable_bytes(datatype type, std::uint64_t per_unit, std::uint32_t units) {
  std::uint64_t elements = 0, bytes = 0;
  if (__builtin_mul_overflow(per_unit, std::uint64_t{units}, &elements)) return UINT64_MAX;
  // Bits are packed, so a part byte takes a whole one: 9 bits need 1 + 1 = 2 bytes.
  if (type == datatype::bit) return elements / 8 + (elements % 8 != 0);
  if (__builtin_mul_overflow(elements, std::uint64_t{element_bytes(type)}, &bytes))
    return UINT64_MAX;
  return bytes;
}

// Field 10, for example, is in byte 1, at shift 7 - 2 = 5.
bool flagged_null(const unsigned char* flags, std::size_t field) {
  // The first field is the highest bit of the first byte.
  return (flags[field / 8] >> (7 - field % 8) & 1) != 0;
}

}  // namespace

binary_rows::binary_rows(const std::vector<field>& fields, const std::vector<bool>& wanted,
                         bool flagged, row_reader& reader, bool whole_rows)
    : flag_bytes_(flagged ? (fields.size() + 7) / 8 : 0), reader_(reader) {
  bool varies = false;
  std::uint64_t offset = 0;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    layout l{fields[f].type, fields[f].count, fields[f].variable, offset,
             bytes_of(fields[f].type, fields[f].count)};
    if (wanted[f]) {
      l.kept = static_cast<int>(wanted_.size());
      wanted_.push_back(static_cast<int>(f));
    }
    varies |= l.variable;
    // Offsets count fixed fields only, so they are true places in a row only when no field varies,
    // which whole_rows_ requires.
    if (!l.variable) offset += l.bytes;
    layout_.push_back(l);
  }
  handed_.resize(fields.size());
  kept_.resize(wanted_.size());
  width_ = flag_bytes_ + offset;
  least_width_ = width_;
  for (const layout& l : layout_) least_width_ += l.variable ? 4 : 0;
  whole_rows_ = whole_rows && !varies && width_ > 0 && width_ <= widest_whole_row;
  if (whole_rows_) partial_.reserve(width_);
  // A row without any bytes never starts: begin_field would have no field to look at, or the
  // phases would turn for ever without using input.
  if (least_width_ != 0) begin_row();
}

bool binary_rows::feed(const unsigned char* bytes, std::size_t size) {
  if (least_width_ == 0) return size == 0;
  return whole_rows_ ? feed_whole_rows(bytes, size) : feed_fields(bytes, size);
}

bool binary_rows::at_row_end() const { return whole_rows_ ? partial_.empty() : row_bytes_ == 0; }

// The fields point into `row` itself, which is a caller's piece or partial_, so they hold only
// during the reader's call.
bool binary_rows::hand_over(const unsigned char* row) {
  for (const int f : wanted_) {
    const layout& l = layout_[static_cast<std::size_t>(f)];
    handed_[static_cast<std::size_t>(f)] = {
        row + flag_bytes_ + l.offset, l.bytes,
        flag_bytes_ != 0 && flagged_null(row, static_cast<std::size_t>(f))};
  }
  ++rows_;
  return reader_.row(handed_.data());
}

// Completes the row left over, hands over the whole rows in place, then keeps the rest. With a
// width of 10 and pieces of 14 and 6 bytes, the first gives a row and leaves 4 bytes, which the
// second completes.
bool binary_rows::feed_whole_rows(const unsigned char* bytes, std::size_t size) {
  if (!partial_.empty()) {
    const std::size_t taken =
        static_cast<std::size_t>(std::min<std::uint64_t>(width_ - partial_.size(), size));
    partial_.insert(partial_.end(), bytes, bytes + taken);
    bytes += taken;
    size -= taken;
    if (partial_.size() < width_) return true;
    const bool go_on = hand_over(partial_.data());
    partial_.clear();
    if (!go_on) return false;
  }
  for (; size >= width_; bytes += width_, size -= width_)
    if (!hand_over(bytes)) return false;
  partial_.assign(bytes, bytes + size);
  return true;
}

void binary_rows::begin_row() {
  row_bytes_ = 0;
  field_ = 0;
  flags_.clear();
  if (flag_bytes_ != 0) {
    phase_ = phase::flags;
    left_ = flag_bytes_;
  } else {
    begin_field();
  }
}

void binary_rows::begin_field() {
  const layout& l = layout_[field_];
  if (l.kept >= 0) kept_[static_cast<std::size_t>(l.kept)].clear();
  phase_ = l.variable ? phase::count : phase::body;
  left_ = l.variable ? 4 : l.bytes;
}

// Called when left_ is 0; sets up the next phase, whose length may be 0 too. False only when a
// finished row's reader wants no more.
bool binary_rows::end_phase() {
  switch (phase_) {
    case phase::flags:
      if (layout_.empty()) return row_done();
      begin_field();
      return true;
    case phase::count:
      phase_ = phase::body;
      left_ =
          variable_bytes(layout_[field_].type, layout_[field_].count, big_endian_32(count_bytes_));
      return true;
    case phase::body:
      if (++field_ == layout_.size()) return row_done();
      begin_field();
      return true;
  }
  return true;
}

bool binary_rows::row_done() {
  for (const int f : wanted_) {
    const std::size_t k = static_cast<std::size_t>(f);
    const std::vector<unsigned char>& kept = kept_[static_cast<std::size_t>(layout_[k].kept)];
    handed_[k] = {kept.data(), kept.size(), flag_bytes_ != 0 && flagged_null(flags_.data(), k)};
  }
  ++rows_;
  const bool go_on = reader_.row(handed_.data());
  // Must follow the reader's call, since it clears the flags and can clear the first field's
  // buffer, to which handed_ points.
  begin_row();
  return go_on;
}

bool binary_rows::feed_fields(const unsigned char* bytes, std::size_t size) {
  // Every row has bytes (the reader asks for fields that have some), so
  // that a phase without any always comes to one with some.
  for (;;) {
    // Tested before the size, so that a row ending exactly with the piece is handed over now and
    // at_row_end() is true; empty arrays pass through here as well.
    if (left_ == 0) {
      if (!end_phase()) return false;
      continue;
    }
    if (size == 0) return true;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, size));
    switch (phase_) {
      case phase::flags:
        flags_.insert(flags_.end(), bytes, bytes + n);
        break;
      case phase::count:
        // The count itself may be split: after 1 byte left_ is 3, so the next goes to index 1.
        std::copy(bytes, bytes + n, count_bytes_ + (4 - left_));
        break;
      case phase::body:
        // The bytes of an unwanted field are counted off but not stored.
        if (const int kept = layout_[field_].kept; kept >= 0)
          kept_[static_cast<std::size_t>(kept)].insert(kept_[static_cast<std::size_t>(kept)].end(),
                                                       bytes, bytes + n);
        break;
    }
    left_ -= n;
    row_bytes_ += n;
    bytes += n;
    size -= n;
  }
}

}  // namespace hueprep::votable
