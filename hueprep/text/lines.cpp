#include "hueprep/text/lines.h"

#include <cstring>

namespace hueprep::text {

read_status read_line(std::FILE* in, char* text, int size) {
  std::memset(text, ' ', size);
  int c = std::getc(in);
  if (c == EOF) return std::ferror(in) ? read_status::error : read_status::end;
  for (int n = 0; c != '\n' && c != EOF; c = std::getc(in))
    if (n < size) text[n++] = static_cast<char>(c);
  return std::ferror(in) ? read_status::error : read_status::ok;
}

}  // namespace hueprep::text
