#pragma once
// One value of a table's text field, read as the fixed-column text reads
// its numbers, so that the same text gives the same single.
#include <string_view>

namespace hueprep {

enum class value_status { ok, missing, bad };

// The value of `text`: ok; missing when it is empty, null, NULL or NaN (any
// case), or a number that is NaN -- a band not measured; bad when it is no
// one number.
value_status read_field_value(std::string_view text, float& value);

// The same in double, as a flux is read (rounded once, from the text): a
// value out of double's range is infinite, or 0.
value_status read_field_double(std::string_view text, double& value);

}  // namespace hueprep
