// Free-format reading of arbitrary bytes, as a value slice and as a stream:
// never outside its input, and every outcome and value equal to a plain
// reference reading (tokens checked by hand, converted by strtof, which
// rounds correctly). And the fast reading of a table's decimal as a double,
// where it takes the bytes, equal to std::from_chars's.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hueprep/numbers/free_format.h"
#include "hueprep/numbers/layout_reader.h"
#include "hueprep/numbers/plain_double.h"
#include "hueprep/numbers/short_double.h"
#include "hueprep/numbers/slice_reader.h"

namespace {

using hueprep::numbers::read_status;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Whether `t` is a value, and its value.
bool reference_value(std::string t, float& value) {
  std::size_t k = 0;
  if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
  std::string word;
  for (std::size_t j = k; j < t.size(); ++j)
    word += static_cast<char>(std::tolower(static_cast<unsigned char>(t[j])));
  if (word == "nan" || word == "inf" || word == "infinity") {
    value = std::strtof(t.c_str(), nullptr);
    return true;
  }
  std::size_t digits = 0;
  for (; k < t.size() && digit(t[k]); ++k) ++digits;
  if (k < t.size() && t[k] == '.')
    for (++k; k < t.size() && digit(t[k]); ++k) ++digits;
  if (digits == 0) return false;
  if (k < t.size() && t[k] != '\0' && std::strchr("eEdD", t[k]) != nullptr) {
    t[k] = 'e';
    ++k;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    if (k == t.size() || !digit(t[k])) return false;
    while (k < t.size() && digit(t[k])) ++k;
  }
  if (k != t.size()) return false;
  value = std::strtof(t.c_str(), nullptr);
  return true;
}

read_status reference_read(const std::string& s, float* values, int count) {
  std::size_t p = 0;
  for (int i = 0; i < count; ++i) {
    while (p < s.size() && blank(s[p])) ++p;
    if (p < s.size() && s[p] == ',') {
      if (i == 0) return read_status::error;
      for (++p; p < s.size() && blank(s[p]);) ++p;
      if (p < s.size() && s[p] == ',') return read_status::error;
    }
    if (p == s.size()) return read_status::end;
    const std::size_t start = p;
    while (p < s.size() && !blank(s[p]) && s[p] != ',') ++p;
    if (!reference_value(s.substr(start, p - start), values[i])) return read_status::error;
  }
  return read_status::ok;
}

void check_same(read_status got, const float* v, read_status want, const float* w, int count) {
  if (got != want) std::abort();
  if (got != read_status::ok) return;
  for (int i = 0; i < count; ++i) {
    const bool same =
        std::isnan(v[i]) ? std::isnan(w[i]) : std::memcmp(&v[i], &w[i], sizeof(float)) == 0;
    if (!same) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int count = 1 + data[0] % 10;
  // An exactly sized copy, so that reading past it is caught.
  std::vector<char> slice(reinterpret_cast<const char*>(data) + 1,
                          reinterpret_cast<const char*>(data) + size);
  const std::string text(slice.begin(), slice.end());
  const char* const end = slice.data() + slice.size();
  if (double fast; hueprep::numbers::read_plain_double(slice.data(), end, fast)) {
    const char* first =
        slice.data() + (!slice.empty() && slice[0] == '+');  // from_chars takes no '+'
    double plain;
    const auto [stop, error] = std::from_chars(first, end, plain);
    if (stop != end || error != std::errc() ||
        std::bit_cast<std::uint64_t>(fast) != std::bit_cast<std::uint64_t>(plain))
      std::abort();
  }
  // The short reading of a flux, the slice ending a buffer after 16 bytes
  // of the classes it tells: the plain reading's value wherever it takes one.
  if (!slice.empty() && slice.size() <= 16) {
    char padded[32];
    std::memset(padded, data[0] % 2 ? '9' : '.', sizeof padded);
    std::memcpy(padded + 32 - slice.size(), slice.data(), slice.size());
    double fast, plain;
    if (hueprep::numbers::read_short_double(padded + 32, slice.size(), fast) &&
        (!hueprep::numbers::read_plain_double(slice.data(), end, plain) ||
         std::bit_cast<std::uint64_t>(fast) != std::bit_cast<std::uint64_t>(plain)))
      std::abort();
  }
  float got[10], want[10];
  const read_status want_status = reference_read(text, want, count);
  check_same(hueprep::numbers::read_reals(slice.data(), slice.data() + slice.size(), got, count),
             got, want_status, want, count);

  // Each fast reader, where it takes a slice, agrees: the layout reader,
  // one per count living across inputs so that remembered layouts meet new
  // slices, each slice given twice (a new layout is planned at its second
  // meeting); the slice reader, each way of classifying the bytes taking
  // the same slices.
  using hueprep::numbers::layout_reader;
  using hueprep::numbers::slice_reader;
  using hueprep::numbers::slice_window;
  if (slice.size() < slice_window) {
    char window[8 + slice_window];
    std::memset(window, '7', sizeof window);  // digits around the slice must not matter
    if (!slice.empty()) std::memcpy(window + 8, slice.data(), slice.size());
    auto agrees = [&](const auto& reader) {
      for (int i = 0; i < count; ++i) got[i] = reader.value(i);
      check_same(read_status::ok, got, want_status, want, count);
    };
    static layout_reader* layouts[11];
    if (layouts[count] == nullptr) layouts[count] = new layout_reader(count);
    if (layouts[count]->find(window + 8, slice.size()) ||
        layouts[count]->find(window + 8, slice.size()))
      agrees(*layouts[count]);
    slice_reader sse2(count, slice_reader::vectors::sse2), best(count);
    const bool taken = sse2.find(window + 8, slice.size());
    if (best.find(window + 8, slice.size()) != taken) std::abort();
    if (taken) {
      agrees(sse2);
      agrees(best);
    }
  }

  // The same bytes as standard input would give them.
  if (slice.empty()) return 0;  // fmemopen wants some bytes
  if (std::FILE* in = fmemopen(slice.data(), slice.size(), "r")) {
    check_same(hueprep::numbers::read_reals(in, got, count), got, want_status, want, count);
    std::fclose(in);
  }
  return 0;
}
