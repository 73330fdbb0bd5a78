#include "hueprep/numbers/free_format.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "hueprep/numbers/plain_decimal.h"

namespace hueprep::numbers {
namespace {

constexpr int end_of_text = -1;

// The characters of a value slice.
struct slice_source {
  const char* p;
  const char* last;
  int peek() const { return p != last ? static_cast<unsigned char>(*p) : end_of_text; }
  void next() { ++p; }
  bool failed() const { return false; }
};

// A stream, one character of look-ahead.
struct stream_source {
  std::FILE* in;
  int current;
  explicit stream_source(std::FILE* f) : in(f), current(std::getc(f)) {}
  int peek() const { return current; }
  void next() { current = std::getc(in); }
  bool failed() const { return std::ferror(in) != 0; }
};

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool ends_value(int c) { return is_blank(c) || c == ',' || c == end_of_text; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Deciding the nearest single real never needs more than 113 significant
// digits; the digits dropped beyond those kept only matter as "some were not
// zero", which one extra 1 digit stands for exactly.
constexpr int kept_digits = 120;
constexpr std::int64_t exponent_cap = 1'000'000'000;

// A decimal value reduced to what exact rounding needs:
// value = 0.digits x 10^(point + exponent).
struct decimal {
  char digits[kept_digits + 1];
  int count = 0;
  bool dropped_nonzero = false;
  std::int64_t point = 0;
  std::int64_t exponent = 0;

  void add_digit(int c, bool before_point) {
    if (count == 0 && c == '0') {  // a leading zero only moves the point
      if (!before_point) --point;
      return;
    }
    if (before_point) ++point;
    if (count < kept_digits) {
      digits[count++] = static_cast<char>(c);
    } else if (c != '0') {
      dropped_nonzero = true;
    }
  }
};

float to_single(const decimal& d) {
  if (d.count == 0) return 0.0f;
  const std::int64_t scale = d.point + d.exponent;
  if (scale > 60) return std::numeric_limits<float>::infinity();
  if (scale < -60) return 0.0f;
  char text[kept_digits + 16];
  char* p = text;
  *p++ = '0';
  *p++ = '.';
  for (int i = 0; i < d.count; ++i) *p++ = d.digits[i];
  if (d.dropped_nonzero) *p++ = '1';
  *p++ = 'e';
  p = std::to_chars(p, text + sizeof text, scale).ptr;
  float value = 0.0f;
  if (std::from_chars(text, p, value).ec == std::errc::result_out_of_range)
    value = scale > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
  return value;
}

// NaN, Inf or Infinity, the sign already taken.
template <class Source>
bool scan_word(Source& in, float& value) {
  char word[9];
  int size = 0;
  while (!ends_value(in.peek())) {
    if (size == sizeof word) return false;
    word[size++] = static_cast<char>(lower(in.peek()));
    in.next();
  }
  const std::string_view w(word, static_cast<std::size_t>(size));
  if (w == "nan")
    value = std::numeric_limits<float>::quiet_NaN();
  else if (w == "inf" || w == "infinity")
    value = std::numeric_limits<float>::infinity();
  else
    return false;
  return true;
}

template <class Source>
bool scan_real(Source& in, float& value) {
  bool negative = false;
  if (in.peek() == '+' || in.peek() == '-') {
    negative = in.peek() == '-';
    in.next();
  }
  const int first = lower(in.peek());
  if (first == 'n' || first == 'i') {
    if (!scan_word(in, value)) return false;
    if (negative) value = -value;
    return true;
  }
  decimal d;
  bool any_digit = false;
  for (; is_digit(in.peek()); in.next()) {
    any_digit = true;
    d.add_digit(in.peek(), true);
  }
  if (in.peek() == '.') {
    in.next();
    for (; is_digit(in.peek()); in.next()) {
      any_digit = true;
      d.add_digit(in.peek(), false);
    }
  }
  if (!any_digit) return false;
  const int marker = lower(in.peek());
  if (marker == 'e' || marker == 'd') {
    in.next();
    bool exponent_negative = false;
    if (in.peek() == '+' || in.peek() == '-') {
      exponent_negative = in.peek() == '-';
      in.next();
    }
    if (!is_digit(in.peek())) return false;
    for (; is_digit(in.peek()); in.next())
      if (d.exponent < exponent_cap) d.exponent = d.exponent * 10 + (in.peek() - '0');
    if (exponent_negative) d.exponent = -d.exponent;
  }
  if (!ends_value(in.peek())) return false;
  value = to_single(d);
  if (negative) value = -value;
  return true;
}

// Character classes for the value-slice scanner.
enum : unsigned char { blank = 1, comma = 2, stop = 4 };

constexpr struct class_table {
  unsigned char of[256] = {};
  constexpr class_table() {
    of[unsigned{' '}] = of[unsigned{'\t'}] = of[unsigned{'\r'}] = of[unsigned{'\n'}] = blank;
    of[unsigned{','}] = comma;
    of[0] = stop;
  }
} classes;

unsigned char class_of(char c) { return classes.of[static_cast<unsigned char>(c)]; }

// The common catalogue value -- a plain decimal such as 19.372 or -0.05
// (plain_decimal.h) -- converted without the general machinery, in a text
// ended by a NUL. Returns the end of the value, or nullptr to leave it to
// scan_real.
const char* scan_plain_real(const char* p, const char* end, float& value) {
  const char* q = p + (*p == '-');
  while (static_cast<unsigned char>(*q - '0') <= 9 || *q == '.') ++q;
  if (!(class_of(*q) & (blank | comma | stop)) || (*q == '\0' && q != end)) return nullptr;
  return read_plain_decimal(p, q, value) ? q : nullptr;
}

// Reads a value slice of at most 64 characters from a NUL-ended copy, so
// that no loop needs a bound.
read_status read_short_slice(const char* first, std::size_t size, float* values, int count) {
  char text[65];
  if (size != 0) std::memcpy(text, first, size);  // an empty slice may have no address
  text[size] = '\0';
  const char* const end = text + size;
  const char* p = text;
  for (int i = 0; i < count; ++i) {
    while (class_of(*p) & blank) ++p;
    if (*p == ',') {
      if (i == 0) return read_status::error;  // an empty first value
      for (++p; class_of(*p) & blank; ++p) {
      }
      if (*p == ',') return read_status::error;  // two commas
    }
    if (*p == '\0') return p == end ? read_status::end : read_status::error;
    if (const char* next = scan_plain_real(p, end, values[i])) {
      p = next;
      continue;
    }
    slice_source in{p, end};
    if (!scan_real(in, values[i])) return read_status::error;
    p = in.p;
  }
  return read_status::ok;
}

template <class Source>
void skip_blanks(Source& in) {
  while (is_blank(in.peek())) in.next();
}

template <class Source>
read_status read_values(Source& in, float* values, int count) {
  for (int i = 0; i < count; ++i) {
    skip_blanks(in);
    if (in.peek() == ',') {
      if (i == 0) return read_status::error;  // an empty first value
      in.next();
      skip_blanks(in);
      if (in.peek() == ',') return read_status::error;  // two commas
    }
    if (in.peek() == end_of_text) return in.failed() ? read_status::error : read_status::end;
    if (!scan_real(in, values[i])) return read_status::error;
  }
  return read_status::ok;
}

}  // namespace

read_status read_reals(const char* first, const char* last, float* values, int count) {
  const auto size = static_cast<std::size_t>(last - first);
  if (size <= 64) return read_short_slice(first, size, values, count);
  slice_source in{first, last};
  return read_values(in, values, count);
}

read_status read_reals(std::FILE* in, float* values, int count) {
  stream_source source(in);
  const read_status status = read_values(source, values, count);
  // Give back the look-ahead character so the stream stands after the value.
  if (source.current != EOF) std::ungetc(source.current, in);
  return status;
}

}  // namespace hueprep::numbers
