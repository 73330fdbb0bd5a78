#include "hueprep/formats/delimited/ecsv_arrays.h"

#include <charconv>

#include "hueprep/base/ascii.h"

namespace hueprep::delimited {
namespace {

// The value of `key` in a YAML line or flow mapping, up to the next comma,
// brace or line end, without quotes; empty when the key is not there.
std::string_view value_of(std::string_view line, std::string_view key) {
  std::size_t at = 0;
  for (;;) {
    at = line.find(key, at);
    if (at == std::string_view::npos) return {};
    // The key begins the line, or follows a blank, a brace or a dash.
    const bool starts = at == 0 || line[at - 1] == ' ' || line[at - 1] == '{';
    if (starts && line.substr(at + key.size()).starts_with(':')) break;
    at += key.size();
  }
  std::string_view value = line.substr(at + key.size() + 1);
  value = value.substr(0, value.find_first_of(",}"));
  value = trimmed(value);
  if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

// The number of values of a one-dimensional numeric subtype, "float64[5]";
// -1 for lists of varying length, "float64[null]"; 0 for anything else (a
// scalar, several dimensions).
long elements_of(std::string_view subtype) {
  const std::size_t open = subtype.find('[');
  if (open == std::string_view::npos || !subtype.ends_with(']')) return 0;
  const std::string_view type = subtype.substr(0, open);
  if (!(type.starts_with("float") || type.starts_with("int") || type.starts_with("uint"))) return 0;
  const std::string_view digits = subtype.substr(open + 1, subtype.size() - open - 2);
  if (digits == "null") return -1;
  long n = 0;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size()) return 0;
  return n;
}

}  // namespace

void ecsv_shapes::take(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  std::string_view body = trimmed(line);
  if (body.starts_with("- ")) {
    entries_.emplace_back();
    in_entry_ = true;
    body = trimmed(body.substr(2));
  } else if (!line.starts_with(' ')) {
    in_entry_ = false;  // a top-level key ends the list of columns
  }
  if (!in_entry_) return;
  // A flow mapping holds every key; a line of the block form, one, first.
  auto take_key = [body](std::string_view key, std::string& value) {
    if (body.starts_with('{') ||
        (body.starts_with(key) && body.substr(key.size()).starts_with(':')))
      if (const std::string_view v = value_of(body, key); !v.empty()) value.assign(v);
  };
  entry& e = entries_.back();
  take_key("name", e.name);
  take_key("datatype", e.datatype);
  take_key("subtype", e.subtype);
}

void ecsv_shapes::apply(std::vector<table_column>& columns) const {
  for (table_column& c : columns) {
    for (const entry& e : entries_) {
      if (e.name.empty() || c.name != e.name) continue;
      if (const long n = elements_of(e.subtype); n > 0)
        c.repeat = n;
      else if (n < 0)
        c.varying = true;
      if (e.datatype == "float32" || e.subtype.starts_with("float32[")) c.single = true;
    }
  }
}

bool list_element(std::string_view text, long count, int k, std::string_view& element) {
  text = trimmed(text);
  if (!text.starts_with('[') || !text.ends_with(']')) return false;
  text = text.substr(1, text.size() - 2);
  // The whole list is counted: one of more values than the header declares
  // is no row of the table, as one of fewer is not.
  bool found = false;
  for (long at = 0;; ++at) {
    const std::size_t comma = text.find(',');
    if (at == k) {
      element = trimmed(text.substr(0, comma));
      found = !element.empty();
    }
    if (comma == std::string_view::npos) return found && at + 1 == count;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace hueprep::delimited
