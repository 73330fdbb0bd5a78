#include "hueprep/cli/answers.h"

#include "hueprep/cli/length.h"

namespace hueprep::cli {

numbers::read_status read_answer(std::FILE* in, int size, std::string& answer) {
  answer.clear();
  int c = std::getc(in);
  if (c == EOF) return std::ferror(in) ? numbers::read_status::error : numbers::read_status::end;
  bool after_cr = false;  // the last character kept was a CR
  for (; c != '\n' && c != EOF; c = std::getc(in)) {
    after_cr = false;
    if (static_cast<int>(answer.size()) < size) {
      answer += static_cast<char>(c);
      after_cr = c == '\r';
    }
  }
  // A CR before the line feed is part of the line end (CR LF).
  if (c == '\n' && after_cr) answer.pop_back();
  answer.resize(
      static_cast<std::size_t>(length(answer.data(), static_cast<std::int32_t>(answer.size()))));
  return std::ferror(in) ? numbers::read_status::error : numbers::read_status::ok;
}

}  // namespace hueprep::cli
