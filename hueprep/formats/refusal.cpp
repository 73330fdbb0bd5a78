/*
 * Turns the head of a catalogue into one line of refusal, or an empty string when there is nothing
 * to refuse. The first byte after a byte-order mark and blanks settles the kind where it can, '<'
 * for markup, '{' or '[' for JSON; otherwise the first meaningful line is reported by its number.
 */
#include "hueprep/formats/refusal.h"

#include <algorithm>

#include "hueprep/base/ascii.h"

namespace hueprep {
namespace {

constexpr std::string_view refused = "not a catalogue hueprep reads: ";

// An HTML page names itself within its first bytes, after a doctype, an
// XML declaration or comments.
constexpr std::size_t html_window = 4096;

bool holds_ignoring_case(std::string_view text, std::string_view word) {
  return std::search(text.begin(), text.end(), word.begin(), word.end(),
                     [](char a, char b) { return ascii_lower(a) == ascii_lower(b); }) != text.end();
}

}  // namespace

std::string refusal_of(const catalogue_head& head) {
  std::string_view bytes = without_byte_order_mark(head.bytes);
  // In a head of blanks alone the search gives npos; the bound by the size then leaves an empty
  // view.
  bytes.remove_prefix(std::min(bytes.find_first_not_of(" \t\r\n"), bytes.size()));
  if (bytes.starts_with('<')) {
    const std::string_view start = bytes.substr(0, html_window);
    if (holds_ignoring_case(start, "<html") || holds_ignoring_case(start, "<!doctype html"))
      return std::string(refused) + "an HTML page (a web service's error or login page?)";
    return std::string(refused) + "an XML document that is no VOTable";
  }
  if (bytes.starts_with('{') || bytes.starts_with('['))
    return std::string(refused) + "a JSON document";
  if (!head.first.found) return {};
  const auto before = static_cast<std::size_t>(head.first.line.data() - head.bytes.data());
  const auto line = 1 + std::count(head.bytes.begin(), head.bytes.begin() + before, '\n');
  return std::string(refused) + "line " + std::to_string(line) +
         " is neither a table header naming the columns nor a fixed-column record";
}

}  // namespace hueprep
