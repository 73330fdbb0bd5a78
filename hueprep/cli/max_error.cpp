#include "hueprep/cli/max_error.h"

#include "hueprep/numbers/free_format.h"

namespace hueprep::cli {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the whole of `text` is a non-negative decimal with an optional
// exponent, as MAX_ERROR must be.
bool non_negative_decimal(std::string_view text) {
  std::size_t at = 0, digits = 0;
  for (; at < text.size() && is_digit(text[at]); ++at) ++digits;
  if (at < text.size() && text[at] == '.')
    for (++at; at < text.size() && is_digit(text[at]); ++at) ++digits;
  if (digits == 0) return false;
  if (at == text.size()) return true;
  if (text[at] != 'e' && text[at] != 'E' && text[at] != 'd' && text[at] != 'D') return false;
  ++at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const std::size_t exponent = at;
  while (at < text.size() && is_digit(text[at])) ++at;
  return at != exponent && at == text.size();
}

}  // namespace

max_error_text read_max_error(std::string_view text, float& value) {
  // Such a decimal is one value to free-format reading, read whole: the
  // same text gives the same single as in the dialogue.
  if (numbers::read_reals(text.data(), text.data() + text.size(), &value, 1) !=
      numbers::read_status::ok)
    return max_error_text::not_number;
  return non_negative_decimal(text) ? max_error_text::plain : max_error_text::not_plain;
}

}  // namespace hueprep::cli
