#include "hueprep/text/lines.h"

#include <cstring>

namespace hueprep::text {

read_status read_line(std::FILE* in, char* text, int size) {
  std::memset(text, ' ', static_cast<std::size_t>(size));
  int c = std::getc(in);
  if (c == EOF) return std::ferror(in) ? read_status::error : read_status::end;
  int n = 0;
  bool after_cr = false;  // the last character stored was a CR
  for (; c != '\n' && c != EOF; c = std::getc(in)) {
    after_cr = false;
    if (n < size) {
      text[n++] = static_cast<char>(c);
      after_cr = c == '\r';
    }
  }
  // A CR before the line feed is part of the line end (CR LF).
  if (c == '\n' && after_cr) text[n - 1] = ' ';
  return std::ferror(in) ? read_status::error : read_status::ok;
}

}  // namespace hueprep::text
