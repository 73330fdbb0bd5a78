#pragma once
// Where a catalogue format's reader puts what it reads: each object's ten
// values (u, err u, g, err g, r, err r, i, err i, z, err z), and the lines or
// rows it cannot read. The selection is one; the readers know only this.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace hueprep {

class record_sink {
 public:
  virtual ~record_sink() = default;

  // An object whose ten values were read.
  virtual void add(const float record[10]) = 0;

  // An object counted and never selected: a value missing (a band not
  // measured), or errors that turn it away.
  virtual void count_only() = 0;

  // Whether an object is turned away on its errors, the odd places of
  // `record`. Most objects are, so a reader converts the errors first and
  // the magnitudes only of those that pass (errors_first.h): asked with the
  // errors of u and g in place, which decide most objects alone,
  virtual bool turned_away_on_u_g(const float record[10]) const = 0;
  // then with all five errors in place.
  virtual bool turned_away_on_errors(const float record[10]) const = 0;
  // A sum of the u and g errors squared, in double, above which an object
  // is surely turned away: a reader that computes the errors may turn
  // objects away on estimates of them, with a margin for its estimates.
  // Infinite where nothing is sure.
  virtual double u_g_surely_beyond() const { return std::numeric_limits<double>::infinity(); }

  // A line or row whose values cannot be read, numbered from 1, and why.
  // False when the reading ends there.
  virtual bool bad(std::int64_t number, const char* why) = 0;

  // Blank lines are bad lines only when something follows them: a blank
  // line waits, and is settled by the next line that is not blank (false
  // when the reading ends at the blank lines).
  virtual void blank(std::int64_t number) = 0;
  virtual bool blanks_waiting() const = 0;
  virtual bool settle_blanks(const char* why) = 0;

  // Where the next object stands, for the --ids file: its line or row
  // number, and a table's identifier (empty when there is none). Readers
  // tell it, before each object, only when it is wanted.
  virtual bool wants_ids() const { return false; }
  // The table has an identifier column (told when its header is read, only
  // when the places are wanted), whatever its values.
  virtual void identifier_found() {}
  virtual void at(std::int64_t number, std::string_view id) {
    static_cast<void>(number);
    static_cast<void>(id);
  }
};

// How a table's reading ended.
struct table_result {
  enum status { read, failed, columns_unknown } status = read;
  std::string reason;  // why, when not read
  // Of a reading that went to its part's end: the offset in the text where
  // its first record starts and just past its last (equal when it holds
  // none), and the lines or rows it numbered. A part read from an offset
  // that is no record's start (inside a quoted field) is found out as its
  // `first` differs from the part before's `last`.
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::int64_t units = 0;
  // Of a failure at a line or row of the part: its number, from the part's
  // start, told before the reason in the catalogue's own numbers ("row
  // 40001 is longer ..."); 0 when the reason names none.
  std::int64_t reason_at = 0;
};

}  // namespace hueprep
