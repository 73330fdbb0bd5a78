/*
 * Scans backwards past trailing blanks, so blanks inside the text still count.
 */
#include "hueprep/cli/length.h"

namespace hueprep::cli {

std::int32_t length(const char* text, std::int32_t size) {
  while (size > 0 && text[size - 1] == ' ') --size;
  return size;
}

}  // namespace hueprep::cli
