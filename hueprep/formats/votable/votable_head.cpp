#include "hueprep/formats/votable/votable_head.h"

namespace hueprep::votable {
namespace {

bool xml_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool name_end(char c) { return xml_blank(c) || c == '>' || c == '/'; }

// Where the document type that `head` begins with ends, past its '>':
// its internal subset, between brackets, may hold declarations, quoted
// values and comments with '>' and brackets inside. npos when the head
// ends first.
std::size_t document_type_end(std::string_view head) {
  int depth = 0;
  char quote = 0;
  for (std::size_t at = 9; at < head.size(); ++at) {
    const char c = head[at];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (depth > 0 && head.substr(at).starts_with("<!--")) {
      const std::size_t close = head.find("-->", at + 4);
      if (close == std::string_view::npos) return std::string_view::npos;
      at = close + 2;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      depth -= depth > 0;
    } else if (c == '>' && depth == 0) {
      return at + 1;
    }
  }
  return std::string_view::npos;
}

}  // namespace

head_verdict judge_head(std::string_view head, bool whole) {
  const head_verdict unfinished = whole ? head_verdict::other : head_verdict::more;
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  for (;;) {
    while (!head.empty() && xml_blank(head.front())) head.remove_prefix(1);
    if (head.empty()) return unfinished;
    if (head.front() != '<') return head_verdict::other;
    if (head.size() < 2) return unfinished;
    // The XML declaration and processing instructions, comments and a
    // document type, its internal subset included: skipped to their end.
    std::string_view end;
    if (head[1] == '?') {
      end = "?>";
    } else if (head.starts_with("<!--")) {
      end = "-->";
    } else if (head.starts_with("<!DOCTYPE")) {
      const std::size_t at = document_type_end(head);
      if (at == std::string_view::npos) return unfinished;
      head.remove_prefix(at);
      continue;
    } else if (head[1] == '!' && (std::string_view("<!--").starts_with(head.substr(0, 4)) ||
                                  std::string_view("<!DOCTYPE").starts_with(head.substr(0, 9)))) {
      return unfinished;  // "<!-" or "<!DOC" cut short
    }
    if (!end.empty()) {
      const std::size_t at = head.find(end, 2);
      if (at == std::string_view::npos) return unfinished;
      head.remove_prefix(at + end.size());
      continue;
    }
    // The root element: VOTABLE, with a namespace's prefix or none.
    std::string_view name = head.substr(1);
    std::size_t length = 0;
    while (length < name.size() && !name_end(name[length])) ++length;
    if (length == name.size()) return length > 64 ? head_verdict::other : unfinished;
    name = name.substr(0, length);
    if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos)
      name.remove_prefix(colon + 1);
    return name == "VOTABLE" ? head_verdict::votable : head_verdict::other;
  }
}

}  // namespace hueprep::votable
