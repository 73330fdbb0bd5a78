#pragma once
#include <cstdio>

#include "hueprep/text/free_format.h"

namespace hueprep::text {

// Reads one line of a stream into a blank-padded text of `size` characters:
// a shorter line is filled with blanks, a longer one is cut and the rest of
// it discarded. A CR before the line feed is part of the line end (CR LF).
// A last line without a line end is still a line; `end` means
// there was no line at all.
read_status read_line(std::FILE* in, char* text, int size);

}  // namespace hueprep::text
