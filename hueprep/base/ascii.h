#pragma once
// The few judgements on ASCII text that every stage makes the same way.
#include <cstddef>
#include <string_view>

namespace hueprep {

// Whether a line holds nothing but blanks: spaces, tabs, and a CR before
// its line end.
constexpr bool blank(std::string_view line) {
  for (const char c : line)
    if (c != ' ' && c != '\t' && c != '\r') return false;
  return true;
}

// `text` without the blanks and tabs around it, as a table's values and
// names, and the names --columns lists, are read: "a, b" names a and b.
constexpr std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Whether two texts are the same but for the case of ASCII letters, as the
// archives' SQL compares column names.
constexpr bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (ascii_lower(a[k]) != ascii_lower(b[k])) return false;
  return true;
}

// A UTF-8 byte-order mark, which some programs write before the first line.
constexpr std::string_view byte_order_mark = "\xef\xbb\xbf";

// `text` without the byte-order mark it may begin with.
constexpr std::string_view without_byte_order_mark(std::string_view text) {
  return text.starts_with(byte_order_mark) ? text.substr(byte_order_mark.size()) : text;
}

}  // namespace hueprep
