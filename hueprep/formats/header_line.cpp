/*
 * Splits the head at line feeds and hands each line to one header_search, stopping at the first
 * header line.
 */
#include "hueprep/formats/header_line.h"

namespace hueprep {

header_line find_header_line(std::string_view head, bool whole_text) {
  header_search search;
  bool comments = false;
  // An empty head still gets one pass, as a blank line; a final line feed starts no further line.
  for (std::size_t start = 0; start < head.size() || start == 0;) {
    const std::size_t end = head.find('\n', start);
    const bool ends = end != std::string_view::npos;
    std::string_view line = head.substr(start, ends ? end - start : std::string_view::npos);
    const header_search::line_kind kind = search.next(line);
    // Without a line feed the line may go on past the head, unless the head is the whole text.
    if (kind == header_search::line_kind::header) return {true, ends || whole_text, line, comments};
    comments |= kind == header_search::line_kind::comment;
    if (!ends) break;
    start = end + 1;
  }
  return {false, false, {}, comments};
}

}  // namespace hueprep
