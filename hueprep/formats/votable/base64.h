#pragma once
// Base64 (RFC 4648) decoded piece by piece, as an XML parser hands over the
// text of a long element: any piece may end inside a group of four
// characters, and the decoder carries the bits over to the next. Blanks and
// line ends between characters are skipped; memory stays constant.
#include <cstddef>

namespace hueprep::votable {

class base64_decoder {
 public:
  enum class status { ok, bad_character, data_after_padding };

  // Decodes the characters [text, text + size) into `out`, which has room
  // for at least size * 3 / 4 + 4 bytes; `written` gets how many. Stops at
  // the first character that is no base64 and no blank, which leaves the
  // decoder as it was before it; `taken`, when not nullptr, gets how many
  // characters came before it (all, when none is).
  status decode(const char* text, std::size_t size, unsigned char* out, std::size_t& written,
                std::size_t* taken = nullptr);

  // Whether the data read so far ends where base64 data may end: after a
  // whole group of four characters (padding included).
  bool complete() const { return held_ == 0; }

  // Starts again, for another stream.
  void reset() { *this = {}; }

 private:
  unsigned bits_ = 0;   // the six-bit values of the group so far
  int held_ = 0;        // how many of the group's four are held
  int padding_ = 0;     // '=' seen in this group
  bool ended_ = false;  // a padded group ended the data
};

// The same decoding, one character at a time: the plain twin of
// base64_decoder for tests. False at a character that is no base64 and no
// blank, or at data after the padding, or when the data does not end at a
// whole group.
bool decode_base64_plainly(const char* text, std::size_t size, unsigned char* out,
                           std::size_t& written);

}  // namespace hueprep::votable
