#pragma once
// One value of a table's text field, read as the fixed-column text reads
// its numbers, so that the same text gives the same single.
#include <string_view>

#include "hueprep/numbers/plain_double.h"

namespace hueprep {

enum class value_status { ok, missing, bad };

// The value of `text`: ok; missing when it is empty, null, NULL or NaN (any
// case), or a number that is NaN -- a band not measured; bad when it is no
// one number.
value_status read_field_value(std::string_view text, float& value);

// The same in double, as a flux is read (rounded once, from the text), of
// the same forms (an exponent by E or D): a value out of double's range is
// infinite, or 0.
value_status read_field_double(std::string_view text, double& value);

// Whether read_field_double reads `text` as a number, told by its form
// alone and without converting it: true for the form tables print their
// reals in (an optional sign, digits with at most one point, an optional
// exponent of one to three digits); false says only that `text` is not of
// that form.
inline bool plain_double_field(std::string_view text) {
  return numbers::plain_double_form(text.data(), text.data() + text.size());
}

}  // namespace hueprep
