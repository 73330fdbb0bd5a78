#include "hueprep/formats/votable/base64.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace hueprep::votable {
namespace {

constexpr unsigned char blank = 64, pad = 65, bad = 255;

constexpr std::array<unsigned char, 256> make_values() {
  std::array<unsigned char, 256> v{};
  for (auto& x : v) x = bad;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (unsigned char k = 0; k < 64; ++k) v[static_cast<unsigned char>(alphabet[k])] = k;
  for (const char c : {' ', '\t', '\n', '\r'}) v[static_cast<unsigned char>(c)] = blank;
  v['='] = pad;
  return v;
}

constexpr std::array<unsigned char, 256> values = make_values();

// The values of a character at each place of a group of four, shifted to
// their bits of the group's 24; anything but a base64 digit sets bit 24.
constexpr std::array<std::uint32_t, 256> make_shifted(int shift) {
  std::array<std::uint32_t, 256> v{};
  for (std::size_t c = 0; c < 256; ++c)
    v[c] = values[c] < 64 ? std::uint32_t{values[c]} << shift : std::uint32_t{1} << 24;
  return v;
}

constexpr std::array<std::uint32_t, 256> first = make_shifted(18), second = make_shifted(12),
                                         third = make_shifted(6), fourth = make_shifted(0);

}  // namespace

base64_decoder::status base64_decoder::decode(const char* text, std::size_t size,
                                              unsigned char* out, std::size_t& written,
                                              std::size_t* taken) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = p + size;
  unsigned char* o = out;
  // Where the decoding stopped: the fault, or the end.
  const auto stop = [&](const unsigned char* at, status why) {
    written = static_cast<std::size_t>(o - out);
    if (taken != nullptr)
      *taken = static_cast<std::size_t>(at - reinterpret_cast<const unsigned char*>(text));
    return why;
  };
  for (;;) {
    // Whole groups of four data characters, the run of a line: 24 bits at
    // a time, no state.
    if (held_ == 0 && !ended_) {
      while (end - p >= 4) {
        const std::uint32_t group = first[p[0]] | second[p[1]] | third[p[2]] | fourth[p[3]];
        if (group >> 24 != 0) break;
        // Four bytes stored, the three of the group first: the fourth is
        // the next group's, or past the output, where there is room.
        const std::uint32_t bytes = __builtin_bswap32(group << 8);
        std::memcpy(o, &bytes, 4);
        o += 3;
        p += 4;
      }
    }
    if (p == end) break;
    // A blank, padding, or a group that runs over a blank or a piece's end.
    const unsigned v = values[*p++];
    if (v == blank) continue;
    if (v == bad) return stop(p - 1, status::bad_character);
    if (ended_) return stop(p - 1, status::data_after_padding);
    if (v == pad) {
      // "xx==" holds one byte, "xxx=" two; padding before two characters
      // is none.
      if (held_ < 2) return stop(p - 1, status::bad_character);
      ++padding_;
      bits_ <<= 6;
      ++held_;
    } else {
      if (padding_ != 0) return stop(p - 1, status::bad_character);
      bits_ = bits_ << 6 | v;
      ++held_;
    }
    if (held_ == 4) {
      const int bytes = 3 - padding_;
      for (int k = 0; k < bytes; ++k) *o++ = static_cast<unsigned char>(bits_ >> (16 - 8 * k));
      ended_ = padding_ != 0;
      bits_ = 0;
      held_ = 0;
      padding_ = 0;
    }
  }
  return stop(end, status::ok);
}

bool decode_base64_plainly(const char* text, std::size_t size, unsigned char* out,
                           std::size_t& written) {
  const std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  written = 0;
  unsigned group[4];
  int held = 0, padding = 0;
  bool ended = false;
  for (std::size_t k = 0; k < size; ++k) {
    const char c = text[k];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (ended) return false;
    if (c == '=') {
      if (held < 2) return false;
      ++padding;
      group[held++] = 0;
    } else {
      const std::size_t v = alphabet.find(c);
      if (v == std::string_view::npos || padding != 0) return false;
      group[held++] = static_cast<unsigned>(v);
    }
    if (held == 4) {
      const unsigned bits = group[0] << 18 | group[1] << 12 | group[2] << 6 | group[3];
      for (int b = 0; b < 3 - padding; ++b)
        out[written++] = static_cast<unsigned char>(bits >> (16 - 8 * b));
      ended = padding != 0;
      held = padding = 0;
    }
  }
  return held == 0;
}

}  // namespace hueprep::votable
