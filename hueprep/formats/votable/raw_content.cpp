#include "hueprep/formats/votable/raw_content.h"

#include <emmintrin.h>

#include <array>
#include <cstring>

namespace hueprep::votable {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// How many blanks (' ', '\t', '\n') begin the `size` bytes at `text`:
// sixteen at a time, as a writer's indentation runs.
std::size_t blanks(const char* text, std::size_t size) {
  std::size_t at = 0;
  const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), end = _mm_set1_epi8('\n');
  for (; at + 16 <= size; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    const __m128i is_blank =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, space), _mm_cmpeq_epi8(bytes, tab)),
                     _mm_cmpeq_epi8(bytes, end));
    const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(is_blank)) & 0xFFFF;
    if (others != 0) return at + static_cast<std::size_t>(__builtin_ctz(others));
  }
  while (at < size && blank(text[at])) ++at;
  return at;
}

bool name_end(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>';
}

constexpr std::array<bool, 256> make_cell_bytes() {
  std::array<bool, 256> ok{};
  for (int c = 0x20; c < 0x7F; ++c) ok[static_cast<std::size_t>(c)] = true;
  for (const char c : {'<', '&', '>', ']'}) ok[static_cast<unsigned char>(c)] = false;
  ok['\t'] = true;
  return ok;
}

constexpr std::array<bool, 256> cell_bytes = make_cell_bytes();

// A start tag's name at `name` (past its '<'): whether it is that of a
// STREAM or a TABLEDATA, with a prefix or none. `more`: the bytes end in
// the name.
bool region_name(std::string_view name, bool& more) {
  std::size_t length = 0;
  while (length < name.size() && !name_end(name[length])) ++length;
  more = length == name.size();
  std::string_view local = name.substr(0, length);
  if (const std::size_t colon = local.rfind(':'); colon != std::string_view::npos)
    local.remove_prefix(colon + 1);
  return local == "STREAM" || local == "TABLEDATA";
}

}  // namespace

std::size_t next_cut(const char* text, std::size_t size, bool last) {
  // A tag name split between two reads is kept back when it may be one.
  constexpr std::size_t kept_back = 64;
  const std::string_view bytes(text, size);
  for (std::size_t at = bytes.find('<'); at != std::string_view::npos;
       at = bytes.find('<', at + 1)) {
    bool more = false;
    if (!region_name(bytes.substr(at + 1), more)) {
      if (more && !last && size - at < kept_back) return at;
      continue;
    }
    const std::size_t end = bytes.find('>', at);
    if (end != std::string_view::npos) return end + 1;
    // The tag runs on past the bytes: up to it now, the rest when read.
    if (last || size - at >= kept_back * 1024) return size;
    return at;
  }
  return size;
}

std::size_t stream_text(const char* text, std::size_t size) {
  const void* markup = std::memchr(text, '<', size);
  std::size_t end =
      markup != nullptr ? static_cast<std::size_t>(static_cast<const char*>(markup) - text) : size;
  if (const void* entity = std::memchr(text, '&', end))
    end = static_cast<std::size_t>(static_cast<const char*>(entity) - text);
  return end;
}

row_scan scan_row(const char* text, std::size_t size, row_cells& out) {
  const std::string_view bytes(text, size);
  std::size_t at = 0;
  const auto skip_blanks = [&] { at += blanks(text + at, size - at); };
  // What comes at `at` is `tag`: yes, no, or the bytes end within it.
  const auto next_is = [&](std::string_view tag) {
    if (size - at >= tag.size())
      return std::memcmp(text + at, tag.data(), tag.size()) == 0 ? row_scan::row : row_scan::other;
    const std::string_view rest = bytes.substr(at);
    if (rest.size() < tag.size()) return tag.starts_with(rest) ? row_scan::more : row_scan::other;
    return rest.starts_with(tag) ? row_scan::row : row_scan::other;
  };
  out.cells.clear();
  skip_blanks();
  if (at == size) return row_scan::more;
  if (const row_scan got = next_is("<TR>"); got != row_scan::row) return got;
  at += 4;
  for (;;) {
    skip_blanks();
    if (at == size) return row_scan::more;
    if (const row_scan got = next_is("</TR>"); got != row_scan::other) {
      if (got == row_scan::more) return got;
      out.size = at + 5;
      return row_scan::row;
    }
    if (const row_scan got = next_is("<TD/>"); got != row_scan::other) {
      if (got == row_scan::more) return got;
      out.cells.emplace_back();
      at += 5;
      continue;
    }
    if (const row_scan got = next_is("<TD>"); got != row_scan::row) return got;
    at += 4;
    const std::size_t start = at;
    while (at < size && cell_bytes[static_cast<unsigned char>(text[at])]) ++at;
    if (at == size) return row_scan::more;
    if (const row_scan got = next_is("</TD>"); got != row_scan::row) return got;
    // An empty "<TD></TD>" is text of none, as expat reports it: none.
    out.cells.push_back(at == start ? std::string_view() : bytes.substr(start, at - start));
    at += 5;
  }
}

void skipped_lines::skip(const char* text, std::size_t size, unsigned long line,
                         unsigned long column) {
  unsigned long file_column = this->column(line, column);
  // The line ends, sixteen bytes at a time, and where the last is.
  const __m128i end = _mm_set1_epi8('\n');
  unsigned long ends = 0;
  std::size_t after = 0;  // past the last line end taken
  std::size_t at = 0;
  for (; at + 16 <= size; at += 16) {
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)), end)));
    if (found == 0) continue;
    // A few at most: counted bit by bit (a popcount instruction is not
    // in every x86-64).
    for (unsigned bits = found; bits != 0; bits &= bits - 1) ++ends;
    after = at + static_cast<std::size_t>(32 - __builtin_clz(found));
  }
  for (; at < size; ++at)
    if (text[at] == '\n') {
      ++ends;
      after = at + 1;
    }
  if (ends != 0) {
    lines_ += ends;
    file_column = 0;
  }
  line_ = line;
  column_ = column;
  tail_ = file_column + static_cast<unsigned long>(size - after);
}

}  // namespace hueprep::votable
