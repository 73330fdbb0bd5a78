#include "hueprep/formats/field_value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "hueprep/base/ascii.h"
#include "hueprep/numbers/free_format.h"
#include "hueprep/numbers/plain_decimal.h"
#include "hueprep/numbers/plain_double.h"

namespace hueprep {
namespace {

// NaN with the characters C's strtod takes after it, nan(1) or nan(snan_2),
// as astropy and a flux's reading take it: one more missing value.
bool nan_with_payload(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.size() < 5 || !same_ignoring_case(text.substr(0, 4), "nan(") || text.back() != ')')
    return false;
  for (const char c : text.substr(4, text.size() - 5))
    if (!((c >= '0' && c <= '9') || (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'z') || c == '_'))
      return false;
  return true;
}

}  // namespace

value_status read_field_value(std::string_view text, float& value) {
  if (numbers::read_plain_decimal(text.data(), text.data() + text.size(), value))
    return value_status::ok;
  text = trimmed(text);
  if (text.empty() || same_ignoring_case(text, "null") || same_ignoring_case(text, "nan") ||
      nan_with_payload(text))
    return value_status::missing;
  // One value, and nothing after it: read_reals would stop at a blank or a
  // comma and take the first of two.
  if (text.find_first_of(" \t,/") != std::string_view::npos) return value_status::bad;
  if (numbers::read_reals(text.data(), text.data() + text.size(), &value, 1) !=
      numbers::read_status::ok)
    return value_status::bad;
  return std::isnan(value) ? value_status::missing : value_status::ok;
}

value_status read_field_double(std::string_view text, double& value) {
  if (numbers::read_plain_double(text.data(), text.data() + text.size(), value))
    return value_status::ok;
  text = trimmed(text);
  if (text.empty() || same_ignoring_case(text, "null") || same_ignoring_case(text, "nan"))
    return value_status::missing;
  if (text.front() == '+') text.remove_prefix(1);
  // A Fortran exponent, 1.5D3, as the free-format reading of a magnitude
  // takes it: in from_chars's terms, an E.
  std::string with_e;
  if (const std::size_t d = text.find_first_of("dD"); d != std::string_view::npos) {
    with_e.assign(text);
    with_e[d] = 'e';
    text = with_e;
  }
  const char* end = text.data() + text.size();
  const auto parsed = std::from_chars(text.data(), end, value);
  // Out of range, a value that is no flux a table holds: infinite, or 0.
  if (parsed.ptr != end ||
      (parsed.ec != std::errc() && parsed.ec != std::errc::result_out_of_range))
    return value_status::bad;
  if (parsed.ec == std::errc::result_out_of_range)
    value = std::strtod(std::string(text).c_str(), nullptr);
  return std::isnan(value) ? value_status::missing : value_status::ok;
}

}  // namespace hueprep
