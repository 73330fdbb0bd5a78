#pragma once
// Whether a record of delimited text goes on past its line: it does while
// it is inside a quoted field. Followed a part at a time, as the lines of a
// record are joined, so that a record of many lines is scanned once, not
// split again at each line; split_fields says the same of the whole
// record (the tests compare the two).
#include <string_view>

namespace hueprep::delimited {

class quote_scan {
 public:
  explicit quote_scan(char delimiter) : delimiter_(delimiter) {}

  // Follows the next part of the record, from where the last one ended.
  void follow(std::string_view part) {
    for (const char c : part) {
      if (state_ == state::quote_seen) {
        if (c == '"') {  // a doubled quote: one quote in the field
          state_ = state::quoted;
          continue;
        }
        state_ = state::closed;  // the quote closed the field: c is after it
      }
      switch (state_) {
        case state::field_start:
          // Blanks before a field, or between fields with a blank as
          // delimiter, may come before its opening quote.
          if (c == '"')
            state_ = state::quoted;
          else if (c != delimiter_ && c != ' ' && c != '\t')
            state_ = state::unquoted;
          break;
        case state::unquoted:
        case state::closed:  // what follows a closing quote is dropped up to the delimiter
          if (c == delimiter_) state_ = state::field_start;
          break;
        case state::quoted:
          if (c == '"') state_ = state::quote_seen;
          break;
        case state::quote_seen:
          break;
      }
    }
  }

  // Whether the record, as far as it has been followed, ends inside a
  // quoted field: a quote at its end closes the field, as no quote can
  // follow it (the line end, or the end of the record, does).
  bool inside() const { return state_ == state::quoted; }

 private:
  enum class state { field_start, unquoted, quoted, quote_seen, closed };
  char delimiter_;
  state state_ = state::field_start;
};

}  // namespace hueprep::delimited
