/*
 * Turns a FIELD's attribute texts into the layout and column description the readers work from.
 * The parsers fill in a datatype and an element count, the size functions turn these into bytes of
 * a binary row, and the last function reduces the field to what column choice needs. Nothing here
 * keeps state, and a bad attribute is reported by a false return, left to the caller to word.
 */
#include "hueprep/formats/votable/field.h"

#include <charconv>

namespace hueprep::votable {

// The match is exact, case included; on false `type` keeps its old value, so add_field sets a
// stand-by itself.
bool parse_datatype(std::string_view word, datatype& type) {
  struct named {
    std::string_view word;
    datatype type;
  };
  static constexpr named types[] = {
      {"boolean", datatype::boolean},
      {"bit", datatype::bit},
      {"unsignedByte", datatype::unsigned_byte},
      {"short", datatype::short_integer},
      {"int", datatype::integer},
      {"long", datatype::long_integer},
      {"char", datatype::character},
      {"unicodeChar", datatype::unicode_character},
      {"float", datatype::single},
      {"double", datatype::double_real},
      {"floatComplex", datatype::single_complex},
      {"doubleComplex", datatype::double_complex},
  };
  for (const named& n : types)
    if (n.word == word) {
      type = n.type;
      return true;
    }
  return false;
}

// Multiplies the sizes between the 'x's into f.count: "3x4" gives 12, "3x*" gives 3 and variable.
// Empty text is a scalar. On false f.count may hold a partial product.
bool parse_arraysize(std::string_view text, field& f) {
  constexpr std::uint64_t most = std::uint64_t{1} << 40;
  f.count = 1;
  f.variable = false;
  while (!text.empty()) {
    const std::size_t x = text.find('x');
    const std::string_view size = text.substr(0, x);
    text = x == std::string_view::npos ? std::string_view() : text.substr(x + 1);
    // Without this, "3x" would leave nothing to read and pass as 3.
    if (x != std::string_view::npos && text.empty()) return false;
    if (size == "*" || (size.size() > 1 && size.back() == '*')) {
      // Only the last dimension may vary; "5*" is at most 5, read as any.
      if (!text.empty()) return false;
      f.variable = true;
      if (size.size() > 1) {
        std::uint64_t ignored;
        const auto [end, error] =
            std::from_chars(size.data(), size.data() + size.size() - 1, ignored);
        if (error != std::errc() || end != size.data() + size.size() - 1) return false;
      }
      return true;
    }
    std::uint64_t n = 0;
    const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), n);
    if (error != std::errc() || end != size.data() + size.size() || size.empty()) return false;
    // Dividing keeps the product from overflowing before it is compared; a size of 0 is let
    // through, and must not be the divisor.
    if (n != 0 && f.count > most / n) return false;
    f.count *= n;
  }
  return true;
}

std::size_t element_bytes(datatype type) {
  switch (type) {
    case datatype::bit:
      return 0;
    case datatype::boolean:
    case datatype::unsigned_byte:
    case datatype::character:
      return 1;
    case datatype::short_integer:
    case datatype::unicode_character:
      return 2;
    case datatype::integer:
    case datatype::single:
      return 4;
    case datatype::long_integer:
    case datatype::double_real:
    case datatype::single_complex:
      return 8;
    case datatype::double_complex:
      return 16;
  }
  return 0;
}

std::uint64_t bytes_of(datatype type, std::uint64_t elements) {
  // Bits round up to whole bytes: 12 bits take (12 + 7) / 8 = 2.
  return type == datatype::bit ? (elements + 7) / 8 : elements * element_bytes(type);
}

bool numeric(datatype type) {
  switch (type) {
    case datatype::unsigned_byte:
    case datatype::short_integer:
    case datatype::integer:
    case datatype::long_integer:
    case datatype::single:
    case datatype::double_real:
      return true;
    default:
      return false;
  }
}

table_column as_table_column(const field& f) {
  table_column c;
  c.name = f.name;
  const bool text = f.type == datatype::character || f.type == datatype::unicode_character;
  c.numeric = numeric(f.type) && !f.variable;
  c.varying = numeric(f.type) && f.variable;
  // A string is one value however many characters it has, so its count is not a repeat.
  c.repeat = text || f.variable ? 1 : static_cast<long>(f.count);
  return c;
}

}  // namespace hueprep::votable
