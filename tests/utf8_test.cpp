// UTF-8 as the Unicode standard's table of well-formed sequences has it,
// at each edge of its ranges, against a plain twin: the code points
// decoded by hand and encoded again must give the same bytes.
#include "hueprep/base/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace utf8_test {
namespace {

using hueprep::valid_utf8;

TEST(Utf8, EdgesOfTheWellFormedRanges) {
  const struct {
    const char* bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"SDSS J123456.78+012345.6", true},
      {"\x7f", true},
      {"\xc2\x80", true},           // U+0080, the first of two bytes
      {"\xc1\xbf", false},          // overlong
      {"\xdf\xbf", true},           // U+07FF
      {"\xe0\xa0\x80", true},       // U+0800
      {"\xe0\x9f\xbf", false},      // overlong
      {"\xed\x9f\xbf", true},       // U+D7FF
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xef\xbf\xbf", true},       // U+FFFF
      {"\xf0\x90\x80\x80", true},   // U+10000
      {"\xf0\x8f\xbf\xbf", false},  // overlong
      {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF
      {"\xf4\x90\x80\x80", false},  // above it
      {"\xf5\x80\x80\x80", false},
      {"obj\xe9", false},  // Latin-1
      {"\xc3", false},     // cut short
      {"\xe2\x82", false},
      {"\x80", false},  // a continuation alone
      {"caf\xc3\xa9 au lait, 8 bytes on", true},
      {"12345678\xc3\xa9", true},  // after a whole ASCII word
      {"1234567\xc3\xa9", true},   // across one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(valid_utf8(c.bytes), c.valid);
  }
}

// The plain twin: decodes by the definition of the encoding, then encodes
// the code point again; well formed exactly when the bytes come back.
bool twin(const std::string& s) {
  for (std::size_t k = 0; k < s.size();) {
    const auto c = static_cast<unsigned char>(s[k]);
    const int length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (length == 0 || k + static_cast<std::size_t>(length) > s.size()) return false;
    auto point = static_cast<char32_t>(length == 1 ? c : c & (0x7F >> length));
    for (int m = 1; m < length; ++m) {
      const auto next = static_cast<unsigned char>(s[k + static_cast<std::size_t>(m)]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    if ((point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return false;
    std::string again;
    if (point < 0x80) {
      again += static_cast<char>(point);
    } else if (point < 0x800) {
      again += static_cast<char>(0xC0 | (point >> 6));
      again += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      again += static_cast<char>(0xE0 | (point >> 12));
      again += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      again += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      again += static_cast<char>(0xF0 | (point >> 18));
      again += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      again += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      again += static_cast<char>(0x80 | (point & 0x3F));
    }
    if (s.compare(k, static_cast<std::size_t>(length), again) != 0) return false;  // overlong
    k += static_cast<std::size_t>(length);
  }
  return true;
}

TEST(Utf8, RandomBytesAgreeWithThePlainTwin) {
  std::mt19937 rng(20261215);
  int valid = 0;
  for (int n = 0; n < 200000; ++n) {
    std::string s;
    const int size = static_cast<int>(rng() % 12);
    for (int k = 0; k < size; ++k) {
      // Mostly ASCII, lead bytes and continuations, where the edges are.
      const unsigned r = rng() % 4;
      s += static_cast<char>(r == 0   ? rng() % 0x80
                             : r == 1 ? 0x80 + rng() % 0x40
                                      : 0xC0 + rng() % 0x40);
    }
    ASSERT_EQ(valid_utf8(s), twin(s)) << testing::PrintToString(s);
    valid += twin(s);
  }
  EXPECT_GT(valid, 10000);  // the valid side is met too, not only the invalid
}

}  // namespace
}  // namespace utf8_test
