#pragma once
// The rows of a BINARY or BINARY2 serialisation, cut from their decoded
// bytes as they come, in any pieces: each field in its turn, big-endian, a
// variable array after the 4-byte count of its units (of its last
// dimension: pairs for arraysize="2x*", elements for "*"), and in BINARY2
// each row after the flags that mark its null fields. Only the fields a
// reader asks for are handed over; memory stays that of one row's wanted
// fields, whatever the table's width.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hueprep/formats/votable/field.h"

namespace hueprep::votable {

// One field of a row, as a reader gets it.
struct field_bytes {
  const unsigned char* bytes = nullptr;
  std::uint64_t size = 0;  // of a variable array, its elements' bytes only
  bool null = false;       // flagged null in BINARY2
};

class row_reader {
 public:
  virtual ~row_reader() = default;
  // A row: `fields[f]` for each wanted field f, valid for this call only.
  // False ends the reading.
  virtual bool row(const field_bytes* fields) = 0;
};

class binary_rows {
 public:
  // Rows of `fields` (BINARY2 when `flagged`), the bytes of those fields
  // `wanted` handed to `reader`. `whole_rows`: rows of one width are cut
  // out of the bytes as they lie (or, across pieces, from a copy of one
  // row); without it, or for rows of varying width, each field is taken
  // in its turn -- the plain way, which tests compare the other with.
  binary_rows(const std::vector<field>& fields, const std::vector<bool>& wanted, bool flagged,
              row_reader& reader, bool whole_rows = true);

  // Cuts the rows of the next `size` bytes; false once the reader ended
  // the reading.
  bool feed(const unsigned char* bytes, std::size_t size);

  // Whether the bytes so far end at a row's end.
  bool at_row_end() const;

  // The fewest bytes a row can have: the reader must not cut rows of none.
  std::uint64_t least_width() const { return least_width_; }

  // The width of every row when rows are of one width and cut whole, else 0.
  std::uint64_t row_width() const { return whole_rows_ ? width_ : 0; }

  // The rows handed over so far.
  std::int64_t rows() const { return rows_; }

 private:
  bool feed_whole_rows(const unsigned char* bytes, std::size_t size);
  bool feed_fields(const unsigned char* bytes, std::size_t size);
  bool hand_over(const unsigned char* row);
  void begin_row();
  void begin_field();
  bool end_phase();
  bool row_done();

  struct layout {
    datatype type;
    std::uint64_t count;
    bool variable;
    std::uint64_t offset;  // in a row of one width
    std::uint64_t bytes;   // of a fixed field
    int kept = -1;         // its place among the wanted, or -1
  };
  std::vector<layout> layout_;
  std::vector<int> wanted_;  // the wanted fields, in order
  std::size_t flag_bytes_;   // BINARY2's flags before each row; 0 in BINARY
  row_reader& reader_;
  std::vector<field_bytes> handed_;

  // Rows of one width: their width, and the row cut between two pieces.
  bool whole_rows_ = false;
  std::uint64_t width_ = 0;
  std::uint64_t least_width_ = 0;
  std::vector<unsigned char> partial_;

  // Field by field: where the row stands.
  enum class phase { flags, count, body };
  phase phase_ = phase::flags;
  std::size_t field_ = 0;
  std::uint64_t left_ = 0;       // bytes left of the phase
  std::uint64_t row_bytes_ = 0;  // of the row so far
  unsigned char count_bytes_[4] = {};
  std::vector<unsigned char> flags_;
  std::vector<std::vector<unsigned char>> kept_;  // the wanted fields' bytes

  std::int64_t rows_ = 0;
};

}  // namespace hueprep::votable
