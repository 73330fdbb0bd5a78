#pragma once
#include <cstdio>
#include <string>

#include "hueprep/numbers/free_format.h"

namespace hueprep::cli {

// Reads one line of a stream as an answer of at most `size` characters: a
// longer line is cut and the rest of it discarded, a CR before the line feed
// is part of the line end (CR LF), and trailing blanks (U+0020 only) are
// padding, not part of the answer. A last line without a line end is still a
// line; `end` means there was no line at all.
numbers::read_status read_answer(std::FILE* in, int size, std::string& answer);

}  // namespace hueprep::cli
