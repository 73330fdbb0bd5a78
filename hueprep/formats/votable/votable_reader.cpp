#include "hueprep/formats/votable/votable_reader.h"

#include <expat.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hueprep/base/ascii.h"
#include "hueprep/formats/errors_first.h"
#include "hueprep/formats/field_value.h"
#include "hueprep/formats/table_values.h"
#include "hueprep/formats/votable/base64.h"
#include "hueprep/formats/votable/binary_rows.h"
#include "hueprep/formats/votable/field.h"
#include "hueprep/formats/votable/raw_content.h"
#include "hueprep/formats/votable/votable_head.h"

namespace hueprep::votable {
namespace {

// A TD that is read may hold this much text: more is no value but a fault,
// which fails the reading with its reason rather than take the memory.
constexpr std::size_t most_cell = 64 << 20;

// Elements nested this deep are no VOTable's (a few RESOURCEs and GROUPs
// in one another, a table's seven levels): deeper, the document is refused
// before expat's record of the open elements takes the memory.
constexpr std::size_t most_depth = 1000;

// A tag, comment or declaration expat holds unfinished may be this long:
// more is no VOTable's markup (its data are text, read in pieces), and is
// refused rather than gathered whole, by expat and its copies of it.
constexpr std::uint64_t most_markup = 4 << 20;

// expat reads an unfinished token again from its start each time it is
// handed more: once it holds one this long, the bytes that follow are
// gathered until they are as many, and handed at once.
constexpr std::uint64_t long_token = 4096;

// The elements the reading follows; any other is passed over.
enum class element {
  votable,
  table,
  field,
  values,
  data,
  tabledata,
  tr,
  td,
  binary,
  binary2,
  fits,
  stream,
  other
};

element element_of(std::string_view name) {
  // Without a namespace's prefix ("vot:TABLE").
  if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos)
    name.remove_prefix(colon + 1);
  struct named {
    std::string_view name;
    element e;
  };
  static constexpr named elements[] = {
      {"TD", element::td},           {"TR", element::tr},
      {"VOTABLE", element::votable}, {"TABLE", element::table},
      {"FIELD", element::field},     {"VALUES", element::values},
      {"DATA", element::data},       {"TABLEDATA", element::tabledata},
      {"BINARY", element::binary},   {"BINARY2", element::binary2},
      {"FITS", element::fits},       {"STREAM", element::stream},
  };
  for (const named& n : elements)
    if (n.name == name) return n.e;
  return element::other;
}

// An attribute's value, or nullptr.
const char* attribute(const XML_Char** attributes, std::string_view name) {
  for (; *attributes != nullptr; attributes += 2)
    if (name == attributes[0]) return attributes[1];
  return nullptr;
}

bool xml_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view xml_trimmed(std::string_view text) {
  while (!text.empty() && xml_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && xml_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Element k (from 0) of an array's TD: its values are separated by blanks.
// Empty when there are fewer.
std::string_view array_element(std::string_view text, int k) {
  for (;;) {
    while (!text.empty() && xml_blank(text.front())) text.remove_prefix(1);
    std::size_t length = 0;
    while (length < text.size() && !xml_blank(text[length])) ++length;
    if (k-- == 0 || length == 0) return text.substr(0, length);
    text.remove_prefix(length);
  }
}

template <class T>
T big_endian(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (sizeof v == 2) return static_cast<T>(__builtin_bswap16(v));
  if constexpr (sizeof v == 4) return __builtin_bswap32(v);
  if constexpr (sizeof v == 8) return __builtin_bswap64(v);
  return v;
}

// A FIELD's VALUES null, as its values compare with it: in the FIELD's own
// type, as astropy masks them (a float FIELD's null="0.1" is the single
// nearest 0.1), and as it is written, for a TD.
struct field_null {
  std::optional<long long> integer;
  std::optional<float> single;
  std::optional<double> real;
  std::string text;
};

// The whole of `text` read by from_chars as a T, or nothing.
template <class T>
std::optional<T> whole_number(std::string_view text) {
  T value;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return value;
}

// An integer FIELD's TD may hold its value in hexadecimal: 0x, then up to
// two digits a byte of the type (0x14 for 20). `text` so written, as its
// decimal digits in `decimal`, read then as any other TD's; other text as
// it is. The digits are the value's, unsigned: 0xFFFF in a short is 65535.
std::string_view decimal_of_hexadecimal(const field& f, std::string_view text,
                                        char (&decimal)[24]) {
  const bool integral = f.type == datatype::unsigned_byte || f.type == datatype::short_integer ||
                        f.type == datatype::integer || f.type == datatype::long_integer;
  if (!integral || text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
    return text;
  const std::string_view digits = text.substr(2);
  if (digits.size() > 2 * element_bytes(f.type)) return text;
  unsigned long long value = 0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return text;
  const int n = std::snprintf(decimal, sizeof decimal, "%llu", value);
  return {decimal, static_cast<std::size_t>(n)};
}

field_null field_null_of(const field& f) {
  field_null n;
  if (!f.has_null) return n;
  // A hexadecimal null is kept in the decimal digits a TD's hexadecimal
  // value is compared in: 0x8000000000000000 in a long, past long long's
  // range, is still the null of a TD written as it.
  char decimal[24];
  n.text.assign(decimal_of_hexadecimal(f, xml_trimmed(f.null), decimal));
  n.integer = whole_number<long long>(n.text);
  n.single = whole_number<float>(n.text);
  n.real = whole_number<double>(n.text);
  return n;
}

// Whether a TD's text (trimmed) is its FIELD's null: written as it, or a
// number equal to it in the FIELD's type (null="0" and <TD>0.0</TD>).
bool td_null(const field& f, const field_null& null, std::string_view text) {
  if (!f.has_null) return false;
  if (text == null.text) return true;
  switch (f.type) {
    case datatype::single: {
      const auto x = whole_number<float>(text);
      return x && null.single && *x == *null.single;
    }
    case datatype::double_real: {
      const auto x = whole_number<double>(text);
      return x && null.real && *x == *null.real;
    }
    default: {
      const auto x = whole_number<long long>(text);
      return x && null.integer && *x == *null.integer;
    }
  }
}

// A TD's raw value `place`, read as a CSV field's is (table_values.h), so
// that the same text gives the same value; its FIELD's null, and an empty
// TD, are missing. A float FIELD holds singles: a flux there is the single
// its text gives, as its BINARY serialisation holds it bit for bit.
value_status td_value(const value_plan& plan, int place, std::string_view text, const field& f,
                      const field_null& null, raw_values& raw) {
  if (td_null(f, null, text)) return value_status::missing;
  return read_raw_field(plan, place, text, raw, f.type == datatype::single);
}

// An integer element of a binary field.
long long binary_integer(datatype type, const unsigned char* p) {
  switch (type) {
    case datatype::unsigned_byte:
      return *p;
    case datatype::short_integer:
      return static_cast<std::int16_t>(big_endian<std::uint16_t>(p));
    case datatype::integer:
      return static_cast<std::int32_t>(big_endian<std::uint32_t>(p));
    default:
      return static_cast<std::int64_t>(big_endian<std::uint64_t>(p));
  }
}

// Element `k` of a numeric binary field, of elements of `size` bytes;
// false when it is missing.
bool binary_value(const field& f, std::size_t size, const field_null& null,
                  const field_bytes& bytes, int k, float& value) {
  const std::uint64_t at = static_cast<std::uint64_t>(std::max(k, 0)) * size;
  if (bytes.null || at + size > bytes.size) return false;
  const unsigned char* p = bytes.bytes + at;
  switch (f.type) {
    case datatype::single: {
      const float x = std::bit_cast<float>(big_endian<std::uint32_t>(p));
      if (std::isnan(x) || (null.single && x == *null.single)) return false;
      value = x;  // bit for bit
      return true;
    }
    case datatype::double_real: {
      const double x = std::bit_cast<double>(big_endian<std::uint64_t>(p));
      if (std::isnan(x) || (null.real && x == *null.real)) return false;
      value = static_cast<float>(x);  // the one rounding to single
      return true;
    }
    default: {
      const long long raw = binary_integer(f.type, p);
      if (null.integer && raw == *null.integer) return false;
      value = static_cast<float>(static_cast<long double>(raw));  // exact, then rounded once
      return true;
    }
  }
}

// The same element in double, as a flux is read: float and double values
// as they are, integers rounded once.
bool binary_double(const field& f, std::size_t size, const field_null& null,
                   const field_bytes& bytes, int k, double& value) {
  const std::uint64_t at = static_cast<std::uint64_t>(std::max(k, 0)) * size;
  if (bytes.null || at + size > bytes.size) return false;
  const unsigned char* p = bytes.bytes + at;
  switch (f.type) {
    case datatype::single: {
      const float x = std::bit_cast<float>(big_endian<std::uint32_t>(p));
      value = x;  // exact
      return !std::isnan(x) && !(null.single && x == *null.single);
    }
    case datatype::double_real:
      value = std::bit_cast<double>(big_endian<std::uint64_t>(p));
      return !std::isnan(value) && !(null.real && value == *null.real);
    default: {
      const long long raw = binary_integer(f.type, p);
      if (null.integer && raw == *null.integer) return false;
      value = static_cast<double>(raw);
      return true;
    }
  }
}

// An identifier's text from a binary field: a string's, to its first NUL
// and without trailing blanks; a number's in decimal (a real's to its last
// digit), none for one that is missing. Numbers are written into `buffer`.
std::string_view binary_identifier(const field& f, const field_null& null, const field_bytes& bytes,
                                   std::string& buffer) {
  buffer.clear();
  if (bytes.null) return {};
  const auto* p = reinterpret_cast<const char*>(bytes.bytes);
  switch (f.type) {
    case datatype::character: {
      std::string_view text(p, bytes.size);
      text = text.substr(0, text.find('\0'));
      while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
      return text;
    }
    case datatype::unicode_character:
      // UTF-16 (UCS-2 before VOTable 1.5), big-endian, written as UTF-8: a
      // surrogate pair as its one character (astropy writes them), a
      // surrogate alone as U+FFFD.
      for (std::uint64_t k = 0; k + 1 < bytes.size; k += 2) {
        unsigned c = big_endian<std::uint16_t>(bytes.bytes + k);
        if (c == 0) break;
        if (c >= 0xD800 && c < 0xE000) {
          const unsigned low =
              k + 3 < bytes.size ? big_endian<std::uint16_t>(bytes.bytes + k + 2) : 0;
          const bool pair = c < 0xDC00 && low >= 0xDC00 && low < 0xE000;
          c = pair ? 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
          k += pair ? 2 : 0;
        }
        if (c < 0x80) {
          buffer += static_cast<char>(c);
        } else if (c < 0x800) {
          buffer += static_cast<char>(0xC0 | c >> 6);
          buffer += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
          buffer += static_cast<char>(0xE0 | c >> 12);
          buffer += static_cast<char>(0x80 | (c >> 6 & 0x3F));
          buffer += static_cast<char>(0x80 | (c & 0x3F));
        } else {
          buffer += static_cast<char>(0xF0 | c >> 18);
          buffer += static_cast<char>(0x80 | (c >> 12 & 0x3F));
          buffer += static_cast<char>(0x80 | (c >> 6 & 0x3F));
          buffer += static_cast<char>(0x80 | (c & 0x3F));
        }
      }
      while (!buffer.empty() && buffer.back() == ' ') buffer.pop_back();
      return buffer;
    case datatype::single:
    case datatype::double_real:
    case datatype::unsigned_byte:
    case datatype::short_integer:
    case datatype::integer:
    case datatype::long_integer: {
      double value;
      if (!binary_double(f, element_bytes(f.type), null, bytes, 0, value)) return {};
      char text[64];
      int n;
      if (f.type == datatype::single)
        n = std::snprintf(
            text, sizeof text, "%.9g",
            static_cast<double>(std::bit_cast<float>(big_endian<std::uint32_t>(bytes.bytes))));
      else if (f.type == datatype::double_real)
        n = std::snprintf(text, sizeof text, "%.17g",
                          std::bit_cast<double>(big_endian<std::uint64_t>(bytes.bytes)));
      else
        n = std::snprintf(text, sizeof text, "%lld", binary_integer(f.type, bytes.bytes));
      buffer.assign(text, static_cast<std::size_t>(std::clamp(n, 0, 63)));
      return buffer;
    }
    default:
      return {};
  }
}

class votable_walker final : public row_reader {
 public:
  votable_walker(const table_request& request, record_sink& sink, bool plain)
      : request_(request), sink_(sink), plain_(plain) {}

  table_result read(byte_source& text, char* buffer, std::size_t capacity, fill_callback on_fill,
                    void* context, std::uint64_t part_begin, std::uint64_t part_end) {
    begin_ = part_begin;
    end_ = part_end;
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(
        XML_ParserCreate(nullptr), &XML_ParserFree);
    if (!parser) return failed("cannot create an XML parser: out of memory");
    parser_ = parser.get();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &started, &ended);
    XML_SetCharacterDataHandler(parser_, &characters);
    // The bytes held are [pos, end) of the buffer; expat has been handed
    // `handed` of them, the scanners have taken the others.
    std::size_t pos = 0, end = 0;
    std::uint64_t bytes_read = 0, handed = 0;
    bool last = false, more = true;
    // The bytes of the token expat holds unfinished, and those gathered
    // after a long one (long_token): it is read again a few times, not
    // once a cut.
    std::uint64_t pending = 0;
    std::string held;
    base_ = 0;
    for (;;) {
      if (more && !last) {
        more = false;
        std::memmove(buffer, buffer + pos, end - pos);
        base_ += pos;
        end -= pos;
        pos = 0;
        // A row longer than the buffer is expat's.
        if (end == capacity) {
          raw_ = region::none;
          continue;
        }
        const std::ptrdiff_t n = text.read(buffer + end, capacity - end);
        if (n < 0) return failed(text.failure());
        last = n == 0;
        end += static_cast<std::size_t>(n);
        bytes_read += static_cast<std::uint64_t>(n);
        if (on_fill != nullptr && n > 0) on_fill(context, bytes_read);
        continue;
      }
      if (raw_ == region::stream && part_ == part_state::locating) {
        // A part's rows: from where its first would start, were the base64
        // text without blanks after its first character.
        const std::size_t blanks = pos;
        while (pos < end && (buffer[pos] == ' ' || buffer[pos] == '\t' || buffer[pos] == '\n' ||
                             buffer[pos] == '\r'))
          ++pos;
        skipped_.skip(buffer + blanks, pos - blanks, XML_GetCurrentLineNumber(parser_),
                      XML_GetCurrentColumnNumber(parser_));
        if (pos == end && !last) {
          more = true;
          continue;
        }
        const std::uint64_t start = locate_part(base_ + pos);
        if (start != base_ + pos) {
          if (start == no_end || !text.seek(start)) return failed(text.failure());
          skipped_.pass_over(start - (base_ + pos), XML_GetCurrentLineNumber(parser_),
                             XML_GetCurrentColumnNumber(parser_));
          base_ = start;
          pos = end = 0;
          last = false;
          more = true;
        }
        continue;
      }
      if (raw_ != region::none) {
        const std::size_t taken = raw_ == region::stream
                                      ? take_stream(buffer + pos, end - pos, base_ + pos)
                                      : take_rows(buffer + pos, end - pos);
        skipped_.skip(buffer + pos, taken, XML_GetCurrentLineNumber(parser_),
                      XML_GetCurrentColumnNumber(parser_));
        pos += taken;
        if (stopped_) break;
        // A part's rows read to the end of the STREAM are read to the end
        // of the file, which expat checks.
        if (raw_ == region::none) part_end_ = no_end;
        // What the scanner did not take is expat's; at the text's end, all.
        if (raw_ != region::none) {
          if (last)
            raw_ = region::none;
          else
            more = true;
        }
        continue;
      }
      std::size_t cut = next_cut(buffer + pos, end - pos, last);
      // A tag that fills the buffer is expat's to gather.
      if (cut == 0 && end - pos == capacity) cut = capacity;
      if (cut == 0 && !last) {
        more = true;
        continue;
      }
      bool final = last && pos + cut == end;
      const char* bytes = buffer + pos;
      std::size_t size = cut;
      if (pending >= long_token) {
        // Gathered up to where the token would be longer than most_markup.
        const std::size_t room = static_cast<std::size_t>(
            std::min<std::uint64_t>(cut, most_markup - pending - held.size()));
        held.append(buffer + pos, room);
        pos += room;
        final = last && pos == end;
        if (held.size() < pending && pending + held.size() < most_markup && !final) {
          more = pos == end;
          continue;
        }
        bytes = held.data();
        size = held.size();
      } else {
        pos += cut;
      }
      ready_ = region::none;
      const XML_Status parsed = XML_Parse(parser_, bytes, static_cast<int>(size), final);
      handed += size;
      held.clear();
      if (parsed != XML_STATUS_OK || final) break;
      const XML_Index unfinished = XML_GetCurrentByteIndex(parser_);
      pending = unfinished < 0 ? 0 : handed - static_cast<std::uint64_t>(unfinished);
      if (pending >= most_markup) {
        fail("a tag, comment or declaration longer than " + std::to_string(most_markup >> 20) +
             " MiB, at " + position() + ": no VOTable's markup is so long");
        break;
      }
      // A scanner takes over right after the start tag that asked for it.
      if (ready_ != region::none && ready_at_ == handed) {
        raw_ = ready_;
        // BINARY rows of one width are read in parts; others whole.
        if (raw_ == region::stream && rows_in_stream_->row_width() != 0 &&
            (begin_ != 0 || end_ != no_end))
          part_ = part_state::locating;
      }
      if (in_stream_ && begin_ != 0 && part_ == part_state::whole) read_elsewhere();
      if (stopped_) break;
      more = pos == end;
    }
    // An empty catalogue is one of no rows, whatever its format.
    if (bytes_read == 0) return {};
    if (!failure_.empty()) return failed(std::move(failure_));
    if (!stopped_ && XML_GetErrorCode(parser_) != XML_ERROR_NONE)
      return failed("malformed XML at " + position() + ": " +
                    XML_ErrorString(XML_GetErrorCode(parser_)));
    if (elsewhere_) return {table_result::read, {}, no_end, no_end, 0};
    if (found_) {
      if (part_ == part_state::reading)
        return {table_result::read, {}, part_first_, part_end_, rows_};
      // Rows read whole, by the part that starts the file.
      return {table_result::read, {}, 0, no_end, begin_ == 0 ? rows_ : 0};
    }
    if (first_miss_) {
      auto& [choice, message] = *first_miss_;
      return {
          choice == column_choice::absent ? table_result::failed : table_result::columns_unknown,
          std::move(message)};
    }
    if (request_.hdu != 0)
      return failed("the VOTable has no TABLE " + std::to_string(request_.hdu));
    return failed("no TABLE in the VOTable");
  }

  bool row(const field_bytes* fields) override {
    ++rows_;
    if (sink_.wants_ids())
      sink_.at(rows_, id_field_ >= 0
                          ? binary_identifier(fields_[static_cast<std::size_t>(id_field_)],
                                              id_null_, fields[id_field_], id_text_)
                          : std::string_view());
    // Each value decoded as it is asked for, errors first.
    const auto decode = [&](int place) {
      const std::size_t f = static_cast<std::size_t>(field_of_[place]);
      const auto value = [&](auto& into) {
        if constexpr (sizeof into == sizeof(double))
          return binary_double(fields_[f], element_size_[place], nulls_[place], fields[f],
                               element_of_[place], into);
        else
          return binary_value(fields_[f], element_size_[place], nulls_[place], fields[f],
                              element_of_[place], into);
      };
      if (place >= 10) return value(read_.extinction[place - 10]);
      return fluxes_ ? value(read_.flux[place]) : value(read_.magnitude[place]);
    };
    read_errors_first(sink_, record_,
                      [&](int k) { return record_value(plan_, k, read_, record_, decode); });
    return true;
  }

 private:
  enum class table_state { none, gathering, skipping, reading, done };
  // What a scanner takes past expat: a STREAM's text, TABLEDATA's rows.
  enum class region { none, stream, rows };
  // A part of the file read alone: its BINARY rows being located, or read.
  enum class part_state { whole, locating, reading };

  static table_result failed(std::string why) { return {table_result::failed, std::move(why)}; }

  void fail(std::string why) {
    if (failure_.empty()) failure_ = std::move(why);
    stop();
  }

  void stop() {
    if (stopped_) return;
    stopped_ = true;
    XML_StopParser(parser_, XML_FALSE);
  }

  std::string table_name() const { return "TABLE " + std::to_string(table_number_); }

  // Where expat stands, as the file's line and column.
  std::string position() const {
    const auto line = static_cast<unsigned long>(XML_GetCurrentLineNumber(parser_));
    const auto column = static_cast<unsigned long>(XML_GetCurrentColumnNumber(parser_));
    return "line " + std::to_string(skipped_.line(line)) + ", column " +
           std::to_string(skipped_.column(line, column) + 1);
  }

  static void started(void* self, const XML_Char* name, const XML_Char** attributes) {
    static_cast<votable_walker*>(self)->start(element_of(name), name, attributes);
  }
  static void ended(void* self, const XML_Char* name) {
    static_cast<votable_walker*>(self)->end(element_of(name));
  }
  static void characters(void* self, const XML_Char* text, int size) {
    static_cast<votable_walker*>(self)->text(text, static_cast<std::size_t>(size));
  }

  element parent() const { return open_.empty() ? element::other : open_.back(); }

  // Whether the element just opened (or, once closed, the one it was in)
  // lies `levels` below the table's element: the data's elements count
  // only where the table's DATA holds them, not nested in a cell.
  bool below_table(std::size_t levels) const { return open_.size() == table_depth_ + levels; }

  void start(element e, std::string_view name, const XML_Char** attributes) {
    if (stopped_) return;
    if (open_.size() == most_depth)
      return fail("elements nested more than " + std::to_string(most_depth) + " deep, at " +
                  position() + ": no VOTable nests them so deep");
    if (open_.empty() && e != element::votable)
      return fail("the XML's root element is " + std::string(name) + ", not VOTABLE");
    const element above = parent();
    open_.push_back(e);
    if (state_ == table_state::reading) {
      reading_start(e, above, name, attributes);
      return;
    }
    switch (e) {
      case element::table:
        if (state_ == table_state::done) return;
        ++table_number_;
        table_depth_ = open_.size();
        fields_.clear();
        bad_field_.clear();
        state_ = request_.hdu != 0 && table_number_ != request_.hdu ? table_state::skipping
                                                                    : table_state::gathering;
        return;
      case element::field:
        if (state_ == table_state::gathering && above == element::table) add_field(attributes);
        return;
      case element::values:
        if (state_ == table_state::gathering && above == element::field && !fields_.empty()) {
          if (const char* null = attribute(attributes, "null")) {
            fields_.back().has_null = true;
            fields_.back().null = null;
          }
        }
        return;
      case element::data:
        if (state_ == table_state::gathering && above == element::table) decide();
        return;
      default:
        return;
    }
  }

  void add_field(const XML_Char** attributes) {
    field f;
    const char* name = attribute(attributes, "name");
    if (name == nullptr) name = attribute(attributes, "ID");
    f.name = name != nullptr ? name : "";
    const char* type = attribute(attributes, "datatype");
    const char* size = attribute(attributes, "arraysize");
    // A FIELD that cannot be laid out matters only when its table's binary
    // rows are read.
    if (type == nullptr || !parse_datatype(type, f.type)) {
      f.type = datatype::character;
      if (bad_field_.empty())
        bad_field_ = "FIELD " + f.name + " has the datatype '" + (type ? type : "") +
                     "', which VOTable does not define";
    }
    if (size != nullptr && !parse_arraysize(size, f)) {
      f.count = 1;
      if (bad_field_.empty())
        bad_field_ = "FIELD " + f.name + " has the arraysize '" + size + "', which is no size";
    }
    fields_.push_back(std::move(f));
  }

  // Chooses the columns among the table's FIELDs, once they are all known.
  void decide() {
    std::vector<table_column> columns;
    columns.reserve(fields_.size());
    for (const field& f : fields_) columns.push_back(as_table_column(f));
    chosen_columns chosen;
    const column_choice choice = choose_table_columns(columns, request_, chosen);
    if (choice != column_choice::chosen) {
      // Which of two columns of one name holds the values is not told:
      // another table's would be a guess too.
      if (choice == column_choice::ambiguous)
        return fail(chosen.message + " (" + table_name() + ")");
      if (!first_miss_) first_miss_ = std::pair{choice, chosen.message};
      state_ = request_.hdu != 0 ? table_state::done : table_state::skipping;
      return;
    }
    if (chosen_by_a_convention(request_) && request_.chosen_by_convention)
      request_.chosen_by_convention(chosen_list(chosen) + " of " + table_name());
    if (sink_.wants_ids()) {
      std::string why;
      id_field_ = choose_id_column(columns, request_.id_column, why);
      if (id_field_ == -2) return fail(why);
      if (id_field_ >= 0) {
        id_null_ = field_null_of(fields_[static_cast<std::size_t>(id_field_)]);
        sink_.identifier_found();
      }
    }
    found_ = true;
    state_ = table_state::reading;
    if (request_.header_only) return stop();
    plan_ = plan_values(chosen, request_);
    fluxes_ = plan_.values != column_values::magnitudes;
    places_ = raw_places(plan_);
    for (int k = 0; k < 10; ++k) {
      field_of_[k] = chosen.position[k];
      element_of_[k] = chosen.columns[static_cast<std::size_t>(k)].element;
    }
    for (int b = 0; b < 5; ++b) {
      field_of_[extinction_place(b)] = chosen.extinction_position[b];
      element_of_[extinction_place(b)] = chosen.extinction[static_cast<std::size_t>(b)].element;
    }
    wanted_.assign(fields_.size(), false);
    first_place_.assign(fields_.size(), -1);
    for (int k = places_ - 1; k >= 0; --k) {
      const std::size_t f = static_cast<std::size_t>(field_of_[k]);
      next_place_[k] = first_place_[f];
      first_place_[f] = k;
      nulls_[k] = field_null_of(fields_[f]);
      element_size_[k] = element_bytes(fields_[f].type);
      wanted_[f] = true;
    }
    if (id_field_ >= 0) wanted_[static_cast<std::size_t>(id_field_)] = true;
  }

  // An element within the table being read.
  void reading_start(element e, element above, std::string_view name, const XML_Char** attributes) {
    switch (e) {
      case element::tabledata:
        if (above != element::data || !below_table(2)) return;
        if (begin_ != 0) return read_elsewhere();
        // Rows of the plain form, "<TR><TD>", are the scanner's.
        if (name == "TABLEDATA") ask_for(region::rows);
        return;
      case element::tr:
        if (above == element::tabledata && below_table(3)) begin_tr();
        return;
      case element::td:
        if (above == element::tr && below_table(4)) begin_td();
        return;
      case element::fits:
        if (above == element::data && below_table(2))
          fail(table_name() +
               " holds its rows in the FITS serialisation, which hueprep does not read inside a "
               "VOTable: read the FITS file itself");
        return;
      case element::stream:
        if ((above == element::binary || above == element::binary2) && below_table(3))
          begin_stream(above == element::binary2, attributes);
        return;
      default:
        return;
    }
  }

  void begin_stream(bool flagged, const XML_Char** attributes) {
    if (const char* href = attribute(attributes, "href"))
      return fail(table_name() + " holds its rows in another file (STREAM href=\"" +
                  std::string(href).substr(0, 200) +
                  "\"): hueprep reads only rows written inside the VOTable");
    const char* encoding = attribute(attributes, "encoding");
    if (encoding != nullptr && std::string_view(encoding) != "base64")
      return fail(table_name() + " holds its rows in a STREAM of the encoding '" +
                  std::string(encoding).substr(0, 40) + "': hueprep reads only base64");
    if (!bad_field_.empty()) return fail(bad_field_ + " (" + table_name() + ")");
    rows_in_stream_ = std::make_unique<binary_rows>(fields_, wanted_, flagged, *this, !plain_);
    if (rows_in_stream_->least_width() == 0)
      return fail(table_name() + " has rows of no bytes in its binary serialisation");
    decoder_.reset();
    in_stream_ = true;
    ask_for(region::stream);
  }

  // The rows are read whole, by the part that starts the file: this one,
  // past it, holds none.
  void read_elsewhere() {
    elsewhere_ = true;
    stop();
  }

  // Asks that a scanner take the bytes after the start tag being read.
  void ask_for(region r) {
    if (plain_) return;
    ready_ = r;
    ready_at_ = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser_)) +
                static_cast<std::uint64_t>(XML_GetCurrentByteCount(parser_));
  }

  // A STREAM's base64 text, up to its first markup, entity or fault, which
  // expat reads (and reports, the fault to text()).
  std::size_t take_stream(const char* bytes, std::size_t size, std::uint64_t at) {
    std::size_t text_size = stream_text(bytes, size);
    // A part ends where its last row would end, were there no blanks.
    const bool part_ends = part_ == part_state::reading && part_end_ != no_end;
    if (part_ends)
      text_size = static_cast<std::size_t>(std::min<std::uint64_t>(text_size, part_end_ - at));
    std::size_t taken = 0;
    while (taken < text_size) {
      const std::size_t slice = std::min(text_size - taken, sizeof decoded_ / 4 * 4 - 4);
      std::size_t written = 0, read = 0;
      const base64_decoder::status got = decoder_.decode(
          bytes + taken, slice, reinterpret_cast<unsigned char*>(decoded_), written, &read);
      taken += read;
      part_bytes_ += written;
      if (!rows_in_stream_->feed(reinterpret_cast<unsigned char*>(decoded_), written)) {
        stop();
        return taken;
      }
      if (got != base64_decoder::status::ok) {
        raw_ = region::none;
        return taken;
      }
    }
    if (part_ends && at + taken == part_end_) {
      // Its rows end there when no blank came between: the part is read.
      // Else it reads on to the STREAM's end.
      if ((part_end_ - part_first_text_) * 3 == part_bytes_ * 4 && decoder_.complete() &&
          rows_in_stream_->at_row_end()) {
        stopped_ = true;
        return taken;
      }
      part_end_ = no_end;
      return taken;
    }
    if (text_size < size) raw_ = region::none;
    return taken;
  }

  // Where the rows of the part [begin_, end_) start and end in the file,
  // the base64 text of the rows starting at `text`: row k starts at
  // text + 4 k W / 3, and is a part's first when that is a whole group of
  // four characters (3 divides k W). Sets the part to read; no_end when
  // the source is past it.
  std::uint64_t locate_part(std::uint64_t text) {
    const std::uint64_t width = rows_in_stream_->row_width();
    const std::uint64_t step = width % 3 == 0 ? 1 : 3;  // rows between groups' starts
    const std::uint64_t chars = 4 * width * step / 3;   // the characters of `step` rows
    const auto first_from = [&](std::uint64_t offset) {
      return offset <= text ? text : text + (offset - text + chars - 1) / chars * chars;
    };
    part_ = part_state::reading;
    part_first_ = begin_ == 0 ? 0 : first_from(begin_);
    part_first_text_ = begin_ == 0 ? text : part_first_;
    part_end_ = end_ == no_end ? no_end : first_from(end_);
    part_bytes_ = 0;
    return begin_ == 0 ? text : part_first_;
  }

  // TABLEDATA's rows of the plain form, each read once it is whole, as the
  // handlers would read them, up to what is not of that form.
  std::size_t take_rows(const char* bytes, std::size_t size) {
    std::size_t taken = 0;
    while (!stopped_) {
      switch (scan_row(bytes + taken, size - taken, scanned_)) {
        case row_scan::more:
          return taken;
        case row_scan::other:
          raw_ = region::none;
          return taken;
        case row_scan::row:
          break;
      }
      taken += scanned_.size;
      // As the handlers read them: a TD's text, when it is read, is the
      // cell's.
      begin_tr();
      for (const std::string_view cell : scanned_.cells) {
        if (cell_ < fields_.size() && wanted_[cell_]) read_cell(cell);
        ++cell_;
      }
      end_tr();
    }
    return taken;
  }

  void begin_tr() {
    cell_ = 0;
    bad_cell_ = -1;
    missing_ = false;
  }

  void begin_td() {
    in_td_ = cell_ < fields_.size() && wanted_[cell_];
    if (in_td_) cell_text_.clear();
  }

  void end(element e) {
    if (stopped_) return;
    open_.pop_back();
    if (state_ != table_state::reading) {
      if (e == element::table) {
        if (state_ == table_state::gathering) decide();  // a table without DATA: no rows
        if (state_ == table_state::reading || state_ == table_state::skipping)
          state_ = state_ == table_state::reading ? table_state::done : table_state::none;
      }
      return;
    }
    switch (e) {
      case element::td:
        if (parent() == element::tr && below_table(3)) end_td();
        return;
      case element::tr:
        if (parent() == element::tabledata && below_table(2)) end_tr();
        return;
      case element::stream:
        if (in_stream_ && below_table(2)) end_stream();
        return;
      case element::table:
        if (open_.size() + 1 == table_depth_) state_ = table_state::done;
        return;
      default:
        return;
    }
  }

  void end_td() {
    if (in_td_) {
      in_td_ = false;
      read_cell(cell_text_);
    }
    ++cell_;
  }

  // The values a TD that is read holds, `text` being its text.
  void read_cell(std::string_view text) {
    text = xml_trimmed(text);
    const field& f = fields_[cell_];
    char decimal[24];
    for (int k = first_place_[cell_]; k >= 0; k = next_place_[k]) {
      const std::string_view written =
          element_of_[k] >= 0 ? array_element(text, element_of_[k]) : text;
      const std::string_view value = decimal_of_hexadecimal(f, written, decimal);
      switch (td_value(plan_, k, value, f, nulls_[k], read_)) {
        case value_status::ok:
          break;
        case value_status::missing:
          missing_ = true;
          break;
        case value_status::bad:
          if (bad_cell_ < 0) {
            bad_cell_ = k;
            bad_text_.assign(value.substr(0, 40));
          }
          break;
      }
    }
    // A number equal to its FIELD's null, or NaN, is no identifier, as a
    // null one; a string is kept as written, as in BINARY rows.
    if (static_cast<int>(cell_) == id_field_) {
      const std::string_view id = decimal_of_hexadecimal(f, text, decimal);
      const bool real = f.type == datatype::single || f.type == datatype::double_real;
      const bool missing =
          numeric(f.type) &&
          (td_null(f, id_null_, id) || (real && std::isnan(whole_number<double>(id).value_or(0))));
      id_text_.assign(missing ? std::string_view() : id);
    }
  }

  void end_tr() {
    ++rows_;
    char why[160];
    if (cell_ != fields_.size()) {
      std::snprintf(why, sizeof why, "%zu cells where the TABLE has %zu fields", cell_,
                    fields_.size());
      if (!sink_.bad(rows_, why)) stop();
      return;
    }
    if (bad_cell_ >= 0) {
      std::snprintf(why, sizeof why, "%.60s is no number: '%.40s'",
                    fields_[static_cast<std::size_t>(field_of_[bad_cell_])].name.c_str(),
                    bad_text_.c_str());
      if (!sink_.bad(rows_, why)) stop();
      return;
    }
    if (sink_.wants_ids())
      sink_.at(rows_, id_field_ >= 0 ? std::string_view(id_text_) : std::string_view());
    if (missing_) {
      sink_.count_only();
      return;
    }
    read_raw_values(plan_, read_, sink_, record_);
  }

  void text(const char* text, std::size_t size) {
    if (stopped_) return;
    // A part past the first reads BINARY rows only as the scanner locates
    // them.
    if (in_stream_ && begin_ != 0 && part_ != part_state::reading) return read_elsewhere();
    if (in_td_) {
      if (cell_text_.size() + size > most_cell)
        return fail("row " + std::to_string(rows_ + 1) + " of " + table_name() +
                    " holds a TD longer than 64 MiB, the most a value may be");
      cell_text_.append(text, size);
    } else if (in_stream_) {
      // Decoded a slice at a time into a buffer of bounded size.
      while (size > 0) {
        const std::size_t slice = std::min(size, sizeof decoded_ / 4 * 4 - 4);
        std::size_t written = 0;
        const base64_decoder::status got =
            decoder_.decode(text, slice, reinterpret_cast<unsigned char*>(decoded_), written);
        // The rows before a fault are read, wherever the pieces were cut.
        if (!rows_in_stream_->feed(reinterpret_cast<unsigned char*>(decoded_), written))
          return stop();
        if (got != base64_decoder::status::ok)
          return fail(table_name() + " holds " +
                      (got == base64_decoder::status::bad_character
                           ? "a character that is no base64 in its STREAM"
                           : "data after the end of its base64 STREAM (after '=')"));
        text += slice;
        size -= slice;
      }
    }
  }

  void end_stream() {
    in_stream_ = false;
    if (!decoder_.complete())
      return fail(table_name() + " holds base64 data that is cut short in its STREAM");
    if (!rows_in_stream_->at_row_end())
      return fail(table_name() + " holds binary data that ends inside row " +
                  std::to_string(rows_in_stream_->rows() + 1));
    rows_ = rows_in_stream_->rows();
  }

  const table_request& request_;
  record_sink& sink_;
  bool plain_;  // every byte through expat, rows field by field
  XML_Parser parser_ = nullptr;
  std::vector<element> open_;    // the elements open, outermost first
  std::size_t table_depth_ = 0;  // how many were open with the table's own
  bool stopped_ = false;
  std::string failure_;

  // The bytes the scanners take, past expat: the region being taken, the
  // one a start tag asked for and where that tag ends.
  region raw_ = region::none, ready_ = region::none;
  std::uint64_t ready_at_ = 0;
  std::uint64_t base_ = 0;  // the file's offset of the buffer's first byte

  // The part read: the rows that start in [begin_, end_). BINARY rows of
  // one width are read from the part's first (part_first_, the file's
  // offset; the base64 text counted from part_first_text_) to where the
  // next part's start (part_end_), the bytes decoded counted; other rows
  // whole, by the part that starts the file.
  std::uint64_t begin_ = 0, end_ = no_end;
  part_state part_ = part_state::whole;
  bool elsewhere_ = false;  // the rows are read whole by the first part
  std::uint64_t part_first_ = 0, part_first_text_ = 0, part_end_ = no_end, part_bytes_ = 0;
  row_cells scanned_;
  skipped_lines skipped_;

  // The TABLE being looked at or read.
  table_state state_ = table_state::none;
  int table_number_ = 0;
  std::vector<field> fields_;
  std::string bad_field_;  // why its binary rows cannot be laid out
  std::optional<std::pair<column_choice, std::string>> first_miss_;
  bool found_ = false;

  // The columns read: the FIELD, and the element (-1 for a scalar), of
  // each raw value (the ten, then the extinction's when it is taken off:
  // table_values.h); the identifier's FIELD, or -1.
  value_plan plan_;
  bool fluxes_ = false;  // the ten hold fluxes, read in double
  int places_ = 10;      // the raw values read
  int field_of_[15] = {};
  int element_of_[15] = {};
  field_null nulls_[15];
  std::size_t element_size_[15] = {};  // in the BINARY serialisations
  int id_field_ = -1;
  field_null id_null_;
  std::vector<bool> wanted_;
  // The places in the record of each FIELD's values: the first (-1 for
  // none), and after each the next.
  std::vector<int> first_place_;
  int next_place_[15] = {};
  raw_values read_;  // the row's values, as read
  float record_[10] = {};
  std::int64_t rows_ = 0;
  std::string id_text_;

  // TABLEDATA: the row's cell, its text, and what its values came to.
  std::size_t cell_ = 0;
  bool in_td_ = false;
  std::string cell_text_;
  int bad_cell_ = -1;
  std::string bad_text_;
  bool missing_ = false;

  // BINARY and BINARY2.
  bool in_stream_ = false;
  base64_decoder decoder_;
  std::unique_ptr<binary_rows> rows_in_stream_;
  alignas(8) char decoded_[48 * 1024];
};

}  // namespace

table_result read_votable(byte_source& text, char* buffer, std::size_t capacity,
                          const table_request& request, record_sink& sink, fill_callback on_fill,
                          void* context, bool plain, std::uint64_t begin, std::uint64_t end) {
  const auto walker = std::make_unique<votable_walker>(request, sink, plain);
  return walker->read(text, buffer, capacity, on_fill, context, begin, end);
}

namespace {

recognition recognise(const catalogue_head& head, const ten_columns*) {
  switch (judge_head(head.bytes, head.whole)) {
    case head_verdict::votable:
      return recognition::yes;
    case head_verdict::other:
      return recognition::no;
    case head_verdict::more:
      break;
  }
  return recognition::more;
}

table_result read(reader_input& in, const table_request& request, record_sink& sink) {
  // A part read again from where the one before read to the file's end
  // holds nothing more.
  if (in.begin == no_end) return {table_result::read, {}, no_end, no_end, 0};
  return read_votable(in.text, in.buffer, in.capacity, request, sink, in.on_fill, in.context, false,
                      in.begin, in.end);
}

}  // namespace

const catalogue_reader votable_catalogue{catalogue_format::votable,
                                         "votable",
                                         "a VOTable",
                                         true,
                                         true,
                                         "row",
                                         "rows",
                                         &recognise,
                                         &read};

}  // namespace hueprep::votable
