/*
 * Walks a head of text line by line to its header row and tells whether that row's end was seen.
 */
#include "hueprep/formats/header_line.h"

namespace hueprep {

header_line find_header_line(std::string_view head, bool whole_text) {
  header_search search;
  // An empty head still gets one pass, as a blank line.
  for (std::size_t start = 0; start < head.size() || start == 0;) {
    const std::size_t end = head.find('\n', start);
    const bool ends = end != std::string_view::npos;
    std::string_view line = head.substr(start, ends ? end - start : std::string_view::npos);
    if (search.next(line) == header_search::line_kind::header)
      return {true, ends || whole_text, line};
    if (!ends) break;
    start = end + 1;
  }
  return {};
}

}  // namespace hueprep
