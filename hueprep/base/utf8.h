#pragma once
// Whether bytes are UTF-8 text, as the Unicode standard has it (its table
// of well-formed byte sequences): no overlong form, no surrogate, nothing
// above U+10FFFF. What formats whose strings must be UTF-8 can hold.
#include <string_view>

namespace hueprep {

bool valid_utf8(std::string_view text);

}  // namespace hueprep
