#include "hueprep/formats/delimited/split_fields.h"

namespace hueprep::delimited {

split_status split_fields(std::string_view record, char delimiter, std::vector<field>& fields,
                          std::string& scratch) {
  fields.clear();
  scratch.clear();
  scratch.reserve(record.size());
  if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
  const bool blanks = delimiter == ' ';
  std::size_t at = 0;
  const std::size_t size = record.size();
  if (blanks) {
    while (at < size && record[at] == ' ') ++at;
    if (at == size) return split_status::complete;  // no field at all
  }
  for (;;) {
    field f;
    // Blanks before a quote are no part of the field: a CSV written with
    // ", " between its fields quotes one after them.
    std::size_t quote = at;
    while (quote < size && (record[quote] == ' ' || record[quote] == '\t') &&
           record[quote] != delimiter)
      ++quote;
    if (quote < size && record[quote] == '"') {
      at = quote;
      // A quoted field: up to the quote that is not doubled.
      f.quoted = true;
      const std::size_t start = ++at;
      bool doubled = false;
      for (;;) {
        if (at >= size) return split_status::open_quote;
        if (record[at] == '"') {
          if (at + 1 < size && record[at + 1] == '"') {
            doubled = true;
            at += 2;
            continue;
          }
          break;
        }
        ++at;
      }
      f.text = record.substr(start, at - start);
      ++at;  // the closing quote
      if (doubled) {
        const std::size_t from = scratch.size();
        for (std::size_t k = 0; k < f.text.size(); ++k) {
          scratch += f.text[k];
          if (f.text[k] == '"') ++k;
        }
        f.text = std::string_view(scratch).substr(from);
      }
      // Anything between the closing quote and the delimiter is dropped.
      while (at < size && record[at] != delimiter) ++at;
    } else {
      const std::size_t end = std::min(record.find(delimiter, at), size);
      f.text = record.substr(at, end - at);
      at = end;
    }
    fields.push_back(f);
    if (at >= size) return split_status::complete;
    ++at;  // the delimiter
    if (blanks) {
      while (at < size && record[at] == ' ') ++at;
      if (at == size) return split_status::complete;
    }
  }
}

}  // namespace hueprep::delimited
