#include "hueprep/formats/whitespace/blank_split.h"

namespace hueprep::whitespace {
namespace {

constexpr bool separator(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

bool split_blanks(std::string_view line, std::vector<std::string_view>& fields,
                  std::string& scratch) {
  fields.clear();
  scratch.clear();
  // Unquoted fields are views of the line; quoted ones with a doubled quote
  // are copied here, which never grows past the line, so that no view moves.
  scratch.reserve(line.size());
  std::size_t at = 0;
  for (;;) {
    while (at < line.size() && separator(line[at])) ++at;
    if (at == line.size()) return true;
    if (line[at] != '"') {
      const std::size_t start = at;
      while (at < line.size() && !separator(line[at])) ++at;
      fields.push_back(line.substr(start, at - start));
      continue;
    }
    const std::size_t start = ++at;
    bool doubled = false;
    for (;; ++at) {
      if (at == line.size()) return false;
      if (line[at] != '"') continue;
      if (at + 1 < line.size() && line[at + 1] == '"') {
        doubled = true;
        ++at;
        continue;
      }
      break;
    }
    const std::string_view quoted = line.substr(start, at - start);
    ++at;
    if (!doubled) {
      fields.push_back(quoted);
      continue;
    }
    const std::size_t from = scratch.size();
    for (std::size_t k = 0; k < quoted.size(); ++k) {
      scratch.push_back(quoted[k]);
      if (quoted[k] == '"') ++k;
    }
    fields.push_back(std::string_view(scratch).substr(from));
  }
}

}  // namespace hueprep::whitespace
