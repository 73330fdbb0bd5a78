// The VOTable reader on arbitrary bytes: no crash, and the same rows, values
// bit for bit, bad rows and outcome whether its text comes whole, its
// STREAMs and TABLEDATA rows taken past expat and BINARY rows cut whole,
// or it comes a few bytes at a time all through expat and the rows are
// cut field by field (but where XML is not well formed: then only that
// both fail). And the base64 decoder, fed in pieces, against the
// plain decoding of the same text.
// The first byte chooses: 0 mod 3, the bytes are the document; 1, they are
// the rows of a BINARY (or, by the second byte, BINARY2) table of ten float
// columns, a variable string and a short, base64-encoded into a VOTable;
// 2, they are base64 text for the decoders.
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

std::string base64(const std::string& bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t k = 0; k < bytes.size(); k += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - k);
    std::uint32_t group = 0;
    for (std::size_t b = 0; b < 3; ++b)
      group = group << 8 | (b < n ? static_cast<unsigned char>(bytes[k + b]) : 0u);
    for (std::size_t c = 0; c < 4; ++c) text += c <= n ? alphabet[group >> (18 - 6 * c) & 63] : '=';
    if (k % 57 == 54) text += '\n';
  }
  return text;
}

std::string binary_votable(const std::string& rows, bool flagged) {
  std::string text = "<VOTABLE><RESOURCE><TABLE>";
  for (const char band : std::string("ugriz"))
    text += std::string("<FIELD name=\"") + band + "\" datatype=\"float\"/><FIELD name=\"err_" +
            band + "\" datatype=\"float\"><VALUES null=\"1\"/></FIELD>";
  text += "<FIELD name=\"objID\" datatype=\"char\" arraysize=\"*\"/>";
  text += "<FIELD name=\"flags\" datatype=\"short\"/><DATA>";
  const char* serialisation = flagged ? "BINARY2" : "BINARY";
  return text + "<" + serialisation + "><STREAM encoding=\"base64\">" + base64(rows) +
         "</STREAM></" + serialisation + "></DATA></TABLE></RESOURCE></VOTABLE>";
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
      text = binary_votable(bytes, data[1] % 2 == 1);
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
  return 0;
}
