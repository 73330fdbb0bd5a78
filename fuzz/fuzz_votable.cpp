// The VOTable reader on arbitrary bytes: no crash, and the same rows, values
// bit for bit, bad rows and outcome whether its text comes whole, its
// STREAMs and TABLEDATA rows taken past expat and BINARY rows cut whole,
// or it comes a few bytes at a time all through expat and the rows are
// cut field by field (but where XML is not well formed: then only that
// both fail). And the base64 decoder, fed in pieces, against the
// plain decoding of the same text.
// The first byte chooses: 0 mod 3, the bytes are the document; 1, they are
// the rows of a BINARY (or, by the second byte, BINARY2) table of ten float
// columns, a variable string (or, by the second byte, a long: rows of one
// width) and a short, base64-encoded into a VOTable, which is also read in
// parts of 64 bytes and eight more for each of the second byte's value, to
// give the same rows; 2, they are base64 text for the decoders.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hueprep/formats/votable/base64.h"
#include "hueprep/formats/votable/votable_reader.h"
#include "memory_source.h"

namespace {

// What a reading gave, in order.
class recording_sink final : public hueprep::record_sink {
 public:
  std::vector<std::uint32_t> values;  // each added record's ten values' bits
  std::vector<std::int64_t> events;   // -1 for a row counted only, else a bad row's number
  std::string ids;

  void add(const float record[10]) override {
    for (int k = 0; k < 10; ++k) values.push_back(std::bit_cast<std::uint32_t>(record[k]));
  }
  void count_only() override { events.push_back(-1); }
  bool turned_away_on_u_g(const float[10]) const override { return false; }
  bool turned_away_on_errors(const float[10]) const override { return false; }
  bool bad(std::int64_t number, const char* why) override {
    events.push_back(number);
    ids += why;
    return number < 5;
  }
  void blank(std::int64_t) override {}
  bool blanks_waiting() const override { return false; }
  bool settle_blanks(const char*) override { return true; }
  bool wants_ids() const override { return true; }
  void at(std::int64_t number, std::string_view id) override {
    ids += std::to_string(number);
    ids += id;
  }
};

std::string base64(const std::string& bytes, bool unbroken) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t k = 0; k < bytes.size(); k += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - k);
    std::uint32_t group = 0;
    for (std::size_t b = 0; b < 3; ++b)
      group = group << 8 | (b < n ? static_cast<unsigned char>(bytes[k + b]) : 0u);
    for (std::size_t c = 0; c < 4; ++c) text += c <= n ? alphabet[group >> (18 - 6 * c) & 63] : '=';
    if (k % 57 == 54 && !unbroken) text += '\n';
  }
  return text;
}

std::string binary_votable(const std::string& rows, bool flagged, bool fixed) {
  std::string text = "<VOTABLE><RESOURCE><TABLE>";
  for (const char band : std::string("ugriz"))
    text += std::string("<FIELD name=\"") + band + "\" datatype=\"float\"/><FIELD name=\"err_" +
            band + "\" datatype=\"float\"><VALUES null=\"1\"/></FIELD>";
  text += fixed ? "<FIELD name=\"objID\" datatype=\"long\"/>"
                : "<FIELD name=\"objID\" datatype=\"char\" arraysize=\"*\"/>";
  text += "<FIELD name=\"flags\" datatype=\"short\"/><DATA>";
  const char* serialisation = flagged ? "BINARY2" : "BINARY";
  return text + "<" + serialisation + "><STREAM encoding=\"base64\">" +
         base64(rows, fixed && rows.size() % 2 == 0) + "</STREAM></" + serialisation +
         "></DATA></TABLE></RESOURCE></VOTABLE>";
}

struct reading {
  hueprep::table_result result;
  recording_sink sink;
};

void read(const std::string& text, std::size_t step, bool plain, reading& out) {
  memory_source source(text, step);
  std::vector<char> buffer(4096);
  const hueprep::table_request request;
  out.result = hueprep::votable::read_votable(source, buffer.data(), buffer.size(), request,
                                              out.sink, nullptr, nullptr, plain);
}

// The bytes of a file in memory, which can seek, as a file's parts read it.
class seekable_source final : public hueprep::byte_source {
 public:
  explicit seekable_source(const std::string& data) : data_(data) {}
  std::ptrdiff_t read(char* out, std::size_t size) override {
    const std::size_t n = std::min({size, data_.size() - pos_, std::size_t{4096}});
    data_.copy(out, n, pos_);
    pos_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }
  const char* failure() const override { return "no failure"; }
  bool seek(std::uint64_t offset) override {
    pos_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, data_.size()));
    return true;
  }

 private:
  const std::string& data_;
  std::size_t pos_ = 0;
};

// The rows of `text` read in parts of `step` bytes and joined as the
// reading of many parts joins them: a part whose first offset is not where
// the part before ended read again from there.
void read_in_parts(const std::string& text, std::size_t step, reading& out) {
  std::uint64_t last = 0;
  std::vector<char> buffer(4096);
  const hueprep::table_request request;
  for (std::uint64_t begin = 0; begin < text.size(); begin += step) {
    const std::uint64_t end = begin + step >= text.size() ? hueprep::no_end : begin + step;
    reading part;
    const auto read_from = [&](std::uint64_t from) {
      part = {};
      if (from == hueprep::no_end) {
        part.result = {hueprep::table_result::read, {}, hueprep::no_end, hueprep::no_end, 0};
        return;
      }
      seekable_source source(text);
      part.result = hueprep::votable::read_votable(source, buffer.data(), buffer.size(), request,
                                                   part.sink, nullptr, nullptr, false, from, end);
    };
    read_from(begin);
    if (begin != 0 && part.result.first != last) read_from(last);
    if (part.result.status != hueprep::table_result::read) {
      out.result = part.result;
      return;
    }
    out.result.units += part.result.units;
    out.sink.values.insert(out.sink.values.end(), part.sink.values.begin(), part.sink.values.end());
    out.sink.events.insert(out.sink.events.end(), part.sink.events.begin(), part.sink.events.end());
    last = part.result.last;
  }
}

void compare_base64(const std::string& text) {
  std::vector<unsigned char> plain(text.size() + 3), pieces(text.size() + 3 * 8 + 3);
  std::size_t plain_size = 0;
  const bool plain_ok =
      hueprep::votable::decode_base64_plainly(text.data(), text.size(), plain.data(), plain_size);
  hueprep::votable::base64_decoder decoder;
  std::size_t size = 0;
  bool ok = true;
  for (std::size_t at = 0; at < text.size() && ok;) {
    const std::size_t n = std::min<std::size_t>(1 + at % 11, text.size() - at);
    std::size_t written = 0;
    ok = decoder.decode(text.data() + at, n, pieces.data() + size, written) ==
         hueprep::votable::base64_decoder::status::ok;
    size += written;
    at += n;
  }
  ok = ok && decoder.complete();
  if (ok != plain_ok) std::abort();
  if (ok && (size != plain_size || std::memcmp(plain.data(), pieces.data(), size) != 0))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::string text;
  switch (data[0] % 3) {
    case 0:
      text = bytes;
      break;
    case 1:
      text = binary_votable(bytes, data[1] % 2 == 1, data[1] % 4 >= 2);
      break;
    default:
      compare_base64(bytes);
      return 0;
  }
  reading whole, pieces;
  read(text, memory_source::whole, false, whole);
  read(text, memory_source::varying, true, pieces);
  if (whole.result.status != pieces.result.status) std::abort();
  // Where XML is not well formed, expat may find it out at another token,
  // with another reason, when the text comes in pieces: the rows read
  // before it may differ too.
  const auto malformed = [](const reading& r) {
    return r.result.reason.starts_with("malformed XML at ");
  };
  if (malformed(whole) && malformed(pieces)) return 0;
  if (whole.result.reason != pieces.result.reason || whole.result.units != pieces.result.units ||
      whole.sink.values != pieces.sink.values || whole.sink.events != pieces.sink.events ||
      whole.sink.ids != pieces.sink.ids)
    std::abort();
  // Read in parts, the rows are those of the whole.
  if (data[0] % 3 == 1 && whole.result.status == hueprep::table_result::read) {
    reading parts;
    read_in_parts(text, 64 + std::size_t{data[1]} * 8, parts);
    if (parts.result.status != whole.result.status || parts.result.units != whole.result.units ||
        parts.sink.values != whole.sink.values || parts.sink.events != whole.sink.events)
      std::abort();
  }
  return 0;
}
