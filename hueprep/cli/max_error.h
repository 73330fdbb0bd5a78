#pragma once
#include <string_view>

namespace hueprep::cli {

enum class max_error_text {
  plain,       // read
  not_plain,   // a number to free-format reading, but no plain decimal: -1, nan, 0,1
  not_number,  // no number at all
};

// MAX_ERROR as the command line takes it: a plain non-negative decimal --
// digits with an optional point and fraction, at least one digit, then an
// optional exponent (E or D in either case, an optional sign, digits) --
// and nothing else: no sign before it, no NaN or Inf, no decimal comma, no
// blanks. Its value is the one the dialogue's free-format reading gives the
// same text, rounded once to single.
max_error_text read_max_error(std::string_view text, float& value);

}  // namespace hueprep::cli
