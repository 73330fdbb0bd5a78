#include "hueprep/formats/votable/votable_head.h"

namespace hueprep::votable {
namespace {

bool xml_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool name_end(char c) { return xml_blank(c) || c == '>' || c == '/'; }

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
    // document type: skipped to their end. (A document type's internal
    // subset, with '>' inside, is no VOTable's.)
    std::string_view end;
    if (head[1] == '?')
      end = "?>";
    else if (head.starts_with("<!--"))
      end = "-->";
    else if (head.starts_with("<!DOCTYPE"))
      end = ">";
    else if (head[1] == '!' && std::string_view("<!--").starts_with(head.substr(0, 4)))
      return unfinished;  // "<!-" cut short
    else if (head[1] == '!' && std::string_view("<!DOCTYPE").starts_with(head.substr(0, 9)))
      return unfinished;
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
