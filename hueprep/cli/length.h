#pragma once
#include <cstdint>

namespace hueprep::cli {

// 1-based position of the last character of a blank-padded text that is not
// a blank (U+0020 only), or 0 when all `size` characters are blanks.
std::int32_t length(const char* text, std::int32_t size);

}  // namespace hueprep::cli
