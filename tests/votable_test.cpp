// The VOTable reader's parts: the recognition of a VOTable by its head, the
// array sizes of FIELDs, base64 decoded in pieces against the plain
// decoding, and BINARY rows cut whole against rows cut field by field.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hueprep/formats/votable/base64.h"
#include "hueprep/formats/votable/field.h"
#include "hueprep/formats/votable/votable_head.h"
#include "hueprep/formats/votable/votable_reader.h"
#include "memory_source.h"

namespace votable_test {
namespace {

using namespace hueprep::votable;

TEST(VOTableHead, TellsTheRootElement) {
  struct head_case {
    std::string head;
    bool whole;
    head_verdict verdict;
  };
  const std::vector<head_case> cases = {
      {"<VOTABLE version=\"1.4\">", false, head_verdict::votable},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- by TAP -->\n<VOTABLE>", false,
       head_verdict::votable},
      {"<?xml version=\"1.0\"?><!DOCTYPE VOTABLE><vot:VOTABLE xmlns:vot=\"x\">", false,
       head_verdict::votable},
      // A document type's internal subset: declarations, quoted values and
      // comments with '>' and brackets inside.
      {"<!DOCTYPE VOTABLE [<!ELEMENT VOTABLE ANY>]>\n<VOTABLE>", false, head_verdict::votable},
      {"<!DOCTYPE VOTABLE [<!ENTITY m \"]>\"> <!-- ] > ' --> ]><VOTABLE>", false,
       head_verdict::votable},
      {"<!DOCTYPE VOTABLE [<!ENTITY m 'a>b'>]><html>", false, head_verdict::other},
      {"<!DOCTYPE VOTABLE [<!ELEMENT VOTABLE ANY>", false, head_verdict::more},
      {"<!DOCTYPE VOTABLE [<!ELEMENT VOTABLE ANY>", true, head_verdict::other},
      {"<?xml version=\"1.0\"?>\n<html>", false, head_verdict::other},
      {"<VOTABLEX>", false, head_verdict::other},
      {"{\"votable\": 1}", false, head_verdict::other},
      {"<?xml version=\"1.0\"?>\n<!-- a comment not yet closed", false, head_verdict::more},
      {"<?xml version=\"1.0\"?>\n<!-- a comment not yet closed", true, head_verdict::other},
      {"<?xml version=\"1.0\"?>\n<VOTAB", false, head_verdict::more},
      {"<!", false, head_verdict::more},
      {"", false, head_verdict::more},
      {"   ", true, head_verdict::other},
  };
  for (const head_case& c : cases) {
    SCOPED_TRACE(c.head);
    EXPECT_EQ(judge_head(c.head, c.whole), c.verdict);
  }
}

// Fixed dimensions multiply: "3x4" is 12. A star is allowed only in the last dimension and leaves
// the product of those before it, so "3x*" counts 3 and "8*" counts 1. The last row, 2^40 + 1, is
// refused for its size.
TEST(VOTableField, ReadsArraySizes) {
  struct size_case {
    std::string text;
    bool ok;
    std::uint64_t count;
    bool variable;
  };
  const std::vector<size_case> cases = {
      {"5", true, 5, false},  {"3x4", true, 12, false}, {"*", true, 1, true},
      {"8*", true, 1, true},  {"3x*", true, 3, true},   {"*x3", false, 0, false},
      {"x", false, 0, false}, {"5x", false, 0, false},  {"-1", false, 0, false},
      {"a", false, 0, false}, {"0", true, 0, false},    {"1099511627777", false, 0, false},
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.text);
    field f;
    EXPECT_EQ(parse_arraysize(c.text, f), c.ok);
    // After a refusal the field's contents are not looked at.
    if (c.ok) {
      EXPECT_EQ(f.count, c.count);
      EXPECT_EQ(f.variable, c.variable);
    }
  }
}

// Each text is decoded in pieces of every length from one character to the whole, so the cuts fall
// at each place within a group of four. The plain decoding sets both the verdict and the bytes;
// the table itself does not say which texts are valid.
TEST(VOTableBase64, PiecesDecodeAsTheWhole) {
  const std::vector<std::string> texts = {
      "QUJD",
      "QUI=",
      "QQ==",
      "QUJDRA==\n",
      "QU JD\nRE VG\r\n",
      "QUJD=",
      "QQ==QQ==",
      "QU*D",
      "QUJ",
      "Q===",
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::vector<unsigned char> plain(text.size() + 3);
    std::size_t plain_size = 0;
    const bool plain_ok = decode_base64_plainly(text.data(), text.size(), plain.data(), plain_size);
    for (std::size_t piece = 1; piece <= text.size(); ++piece) {
      base64_decoder decoder;
      std::vector<unsigned char> out(text.size() + 3 * text.size() + 3);
      std::size_t size = 0;
      bool ok = true;
      for (std::size_t at = 0; ok && at < text.size(); at += piece) {
        std::size_t written = 0;
        // The last piece may be shorter than the others, and each call writes behind the bytes
        // already gathered.
        ok = decoder.decode(text.data() + at, std::min(piece, text.size() - at), out.data() + size,
                            written) == base64_decoder::status::ok;
        size += written;
      }
      // Text may stop inside a group, as "QUJ" does, and no single call can know that it was the
      // last; hence the question at the end.
      ok = ok && decoder.complete();
      EXPECT_EQ(ok, plain_ok) << piece;
      // Where both refuse, the bytes written until then are of no interest.
      if (ok && plain_ok) {
        EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(size)),
                  std::string(plain.begin(), plain.begin() + static_cast<long>(plain_size)));
      }
    }
  }
  // The plain decoding itself, on what RFC 4648 gives.
  unsigned char out[8];
  std::size_t size = 0;
  // Eight characters with one '=' hold five bytes: three from the first group, two from the
  // second.
  ASSERT_TRUE(decode_base64_plainly("Zm9vYmE=", 8, out, size));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size), "fooba");
}

// What a reading gave: each row's values' bits or a count, and the ids.
class recording_sink final : public hueprep::record_sink {
 public:
  // All calls go into one text in their order, so two readings are equal exactly when their texts
  // are. at() writes the row's number and id without a line end, and add() or count_only()
  // completes the line.
  std::string events;
  void add(const float record[10]) override {
    // Values are written as their bits in decimal, so that a difference in the last bit shows and
    // no rounding for print hides it.
    for (int k = 0; k < 10; ++k)
      events += std::to_string(std::bit_cast<std::uint32_t>(record[k])) + ",";
    events += "\n";
  }
  void count_only() override { events += "counted\n"; }
  // With false from both questions, the sink itself turns no record away.
  bool turned_away_on_u_g(const float[10]) const override { return false; }
  bool turned_away_on_errors(const float[10]) const override { return false; }
  bool bad(std::int64_t number, const char* why) override {
    events += "bad " + std::to_string(number) + ": " + why + "\n";
    return true;
  }
  void blank(std::int64_t) override {}
  bool blanks_waiting() const override { return false; }
  bool settle_blanks(const char*) override { return true; }
  bool wants_ids() const override { return true; }
  void at(std::int64_t number, std::string_view id) override {
    events += std::to_string(number) + " " + std::string(id) + ": ";
  }
};

// Encodes three bytes to four letters, filling the missing bytes of the last group with zeros. A
// line break and two blanks follow every tenth group, so the reader also meets white space inside
// the stream.
std::string base64_of(const std::string& bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t k = 0; k < bytes.size(); k += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - k);
    std::uint32_t group = 0;
    for (std::size_t b = 0; b < 3; ++b)
      group = group << 8 | (b < n ? static_cast<unsigned char>(bytes[k + b]) : 0u);
    // n bytes give n + 1 letters and the rest is '=': one byte gives two letters and two signs.
    // The shift binds tighter than the &, so six bits are picked from the top down.
    for (std::size_t c = 0; c < 4; ++c) text += c <= n ? alphabet[group >> (18 - 6 * c) & 63] : '=';
    if (k % 30 == 27) text += "\n  ";
  }
  return text;
}

// Taking the bytes by shifts gives the same order on any machine: 1.0f, 0x3F800000, becomes 3F 80
// 00 00.
std::string big_endian_float(float x) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  return {static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
          static_cast<char>(bits >> 8), static_cast<char>(bits)};
}

// A reading of a document in each way its text may come: whole, a byte at
// a time and in pieces of varying size, its STREAMs and rows taken past
// expat or all through it. The first is the whole text past expat.
struct way_read {
  hueprep::table_result result;
  std::string events, how;
};
std::vector<way_read> read_every_way(const std::string& text) {
  std::vector<way_read> ways;
  for (const std::size_t step : {memory_source::whole, std::size_t{1}, memory_source::varying}) {
    for (const bool plain : {false, true}) {
      memory_source source(text, step);
      recording_sink sink;
      char buffer[64];
      const hueprep::table_request request;
      const hueprep::table_result got =
          read_votable(source, buffer, sizeof buffer, request, sink, nullptr, nullptr, plain);
      ways.push_back({got, sink.events, std::to_string(step) + (plain ? " plain" : "")});
    }
  }
  return ways;
}

TEST(VOTableBinary, RowsCutWholeAsFieldByField) {
  // Ten float fields, an identifier, an unread short array between; the
  // rows of BINARY and of BINARY2 (whose flags mark err_g null in row 2).
  std::string fields;
  for (const char band : std::string("ugriz"))
    fields += std::string("<FIELD name=\"") + band + "\" datatype=\"float\"/><FIELD name=\"err_" +
              band + "\" datatype=\"float\"/>";
  fields +=
      "<FIELD name=\"objID\" datatype=\"long\"/><FIELD name=\"x\" datatype=\"short\" "
      "arraysize=\"3\"/>";
  const float values[3][10] = {{20, .03f, 19, .03f, 18.5f, .03f, 18.3f, .03f, 18.2f, .03f},
                               {21, .05f, 20, .02f, 19.5f, .01f, 17.3f, .04f, 16.2f, .06f},
                               {22, .05f, 20, .02f, 19.5f, .01f, 17.3f, .04f, 16.2f, .06f}};
  for (const bool flagged : {false, true}) {
    std::string rows;
    for (int r = 0; r < 3; ++r) {
      if (flagged) rows += r == 1 ? std::string("\x10\x00", 2) : std::string(2, '\0');
      for (int k = 0; k < 10; ++k) rows += big_endian_float(values[r][k]);
      rows += std::string(7, '\0') + static_cast<char>('0' + r) + std::string(6, '\x7f');
    }
    const char* name = flagged ? "BINARY2" : "BINARY";
    const std::string text = "<VOTABLE><RESOURCE><TABLE>" + fields + "<DATA><" + name +
                             "><STREAM encoding=\"base64\">" + base64_of(rows) + "</STREAM></" +
                             name + "></DATA></TABLE></RESOURCE></VOTABLE>";
    SCOPED_TRACE(name);
    const std::vector<way_read> ways = read_every_way(text);
    const std::string& whole_events = ways[0].events;
    for (const way_read& way : ways) {
      EXPECT_EQ(way.result.status, hueprep::table_result::read) << way.result.reason;
      EXPECT_EQ(way.result.units, 3);
      EXPECT_EQ(way.events, whole_events) << way.how;
    }
    // Row 2 is counted only under BINARY2, whose flag marks a value null.
    EXPECT_EQ(whole_events.find("2 49: counted") != std::string::npos, flagged) << whole_events;
    EXPECT_EQ(whole_events.substr(0, 6), "1 48: ");
    EXPECT_EQ(whole_events.substr(6, 11),
              std::to_string(std::bit_cast<std::uint32_t>(20.0f)) + ",");
  }
}

TEST(VOTableBinary, VariableArraysCountUnitsOfTheirLastDimension) {
  // A variable array of pairs (arraysize="2x*") before the ten floats: its
  // count is of pairs, as astropy and STIL write it, so that row 1's one
  // pair takes 4 bytes and row 2's three take 12, and each row's values are
  // read where they lie.
  std::string fields = "<FIELD name=\"pairs\" datatype=\"short\" arraysize=\"2x*\"/>";
  for (const char band : std::string("ugriz"))
    fields += std::string("<FIELD name=\"") + band + "\" datatype=\"float\"/><FIELD name=\"err_" +
              band + "\" datatype=\"float\"/>";
  std::string rows, expected;
  int row = 0;
  for (const std::size_t pairs : {std::size_t{1}, std::size_t{3}}) {
    rows += std::string(3, '\0') + static_cast<char>(pairs) + std::string(4 * pairs, '\x01');
    expected += std::to_string(++row) + " : ";
    for (int k = 0; k < 10; ++k) {
      const float value = k % 2 == 0 ? 20.0f + static_cast<float>(pairs) : .03f;
      rows += big_endian_float(value);
      expected += std::to_string(std::bit_cast<std::uint32_t>(value)) + ",";
    }
    expected += "\n";
  }
  for (const std::string name : {"BINARY", "BINARY2"}) {
    SCOPED_TRACE(name);
    std::string stream = rows;
    if (name == "BINARY2") {  // no flag set: two bytes before each row
      stream.insert(0, 2, '\0');
      stream.insert(2 + 4 + 4 + 40, 2, '\0');
    }
    const std::string text = "<VOTABLE><RESOURCE><TABLE>" + fields + "<DATA><" + name +
                             "><STREAM encoding=\"base64\">" + base64_of(stream) + "</STREAM></" +
                             name + "></DATA></TABLE></RESOURCE></VOTABLE>";
    for (const way_read& way : read_every_way(text)) {
      EXPECT_EQ(way.result.status, hueprep::table_result::read) << way.how << way.result.reason;
      EXPECT_EQ(way.events, expected) << way.how;
    }
  }
}

TEST(VOTableTabledata, ElementsOutOfPlaceAreTheCellsText) {
  // The elements of a table's data count only where the table's DATA holds
  // them; nested in a cell (or a STREAM), they are text like any other, on
  // every way of reading the document.
  std::string fields;
  for (const char band : std::string("ugriz"))
    fields += std::string("<FIELD name=\"") + band + "\" datatype=\"float\"/><FIELD name=\"err_" +
              band + "\" datatype=\"float\"/>";
  const std::string head = "<VOTABLE><RESOURCE><TABLE>" + fields + "<DATA>";
  const std::string tail = "</DATA></TABLE></RESOURCE></VOTABLE>";
  const std::string cells =
      "<TD>19</TD><TD>.03</TD><TD>18.5</TD><TD>.03</TD><TD>18.3</TD>"
      "<TD>.03</TD><TD>18.2</TD><TD>.03</TD></TR>";
  const std::string zeros = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";  // 42 bytes
  const std::string stream =
      "<DATA><BINARY2><STREAM encoding=\"base64\">" + zeros + "</STREAM></BINARY2></DATA>";
  const auto row_start = [](float u, float err_u) {
    return std::to_string(std::bit_cast<std::uint32_t>(u)) + "," +
           std::to_string(std::bit_cast<std::uint32_t>(err_u)) + ",";
  };
  std::string streams;
  for (int k = 0; k < 2000; ++k) streams += "<STREAM>";
  struct nested_case {
    std::string data;
    std::string events;  // what every reading's events hold
  };
  const nested_case cases[] = {
      // A STREAM in a cell: its base64 is the cell's text.
      {"<TABLEDATA><TR><TD>20</TD><TD>" + stream + "</TD>" + cells + "</TABLEDATA>",
       "bad 1: err_u is no number: '" + zeros.substr(0, 40) + "'\n"},
      // A row in a cell: the cell's text, and no row of its own.
      {"<TABLEDATA><TR><TD>20</TD><TD>.0<TR><TD>1</TD></TR>3</TD>" + cells + "</TABLEDATA>",
       "1 : " + row_start(20, .013f)},
      // A table in a cell ends nothing: the row after it is read.
      {"<TABLEDATA><TR><TD>20</TD><TD>.0<TABLE></TABLE>3</TD>" + cells +
           "<TR><TD>21</TD><TD>.04</TD>" + cells + "</TABLEDATA>",
       "2 : " + row_start(21, .04f)},
      // STREAMs in a comment, longer than expat is handed at once: none.
      {"<!--" + streams + "--><TABLEDATA><TR><TD>20</TD><TD>.03</TD>" + cells + "</TABLEDATA>",
       "1 : " + row_start(20, .03f)},
      // A STREAM in a STREAM: its text is the STREAM's too.
      {"<BINARY><STREAM encoding=\"base64\">" + zeros.substr(0, 20) + "<STREAM>AAAA</STREAM>" +
           zeros.substr(20) + "</STREAM></BINARY>",
       "1 : " + row_start(0, 0)},
  };
  for (const nested_case& c : cases) {
    const std::string text = head + c.data + tail;
    SCOPED_TRACE(text);
    const std::vector<way_read> ways = read_every_way(text);
    const way_read& first = ways[0];
    EXPECT_NE(first.events.find(c.events), std::string::npos)
        << first.events << first.result.reason;
    for (const way_read& way : ways) {
      EXPECT_EQ(way.result.status, first.result.status) << way.how;
      EXPECT_EQ(way.result.reason, first.result.reason) << way.how;
      EXPECT_EQ(way.result.units, first.result.units) << way.how;
      EXPECT_EQ(way.events, first.events) << way.how;
    }
  }
}

TEST(VOTableBinary, UnicodeCharIdentifiersAreUtf8) {
  // An identifier of UTF-16 code units: 'a', U+1F600 as a surrogate pair,
  // U+00E9, then a high surrogate alone, which stands for U+FFFD.
  std::string fields = "<FIELD name=\"objID\" datatype=\"unicodeChar\" arraysize=\"5\"/>";
  std::string rows("\0a\xD8\x3D\xDE\x00\x00\xE9\xD8\x3D", 10);
  for (const char band : std::string("ugriz")) {
    fields += std::string("<FIELD name=\"") + band + "\" datatype=\"float\"/><FIELD name=\"err_" +
              band + "\" datatype=\"float\"/>";
    rows += big_endian_float(20) + big_endian_float(.03f);
  }
  const std::string text = "<VOTABLE><RESOURCE><TABLE>" + fields +
                           "<DATA><BINARY><STREAM encoding=\"base64\">" + base64_of(rows) +
                           "</STREAM></BINARY></DATA></TABLE></RESOURCE></VOTABLE>";
  for (const way_read& way : read_every_way(text)) {
    ASSERT_EQ(way.result.status, hueprep::table_result::read) << way.result.reason;
    EXPECT_EQ(way.events.substr(0, way.events.find(':')), "1 a\xF0\x9F\x98\x80\xC3\xA9\xEF\xBF\xBD")
        << way.how;
  }
}

TEST(VOTableRows, IdentifierEqualToItsNullIsMissing) {
  // objID, a long, a string or a double whose VALUES null is -1, then the
  // ten floats: row 2's identifier (-1, or a double's NaN) is missing for a
  // number, in TABLEDATA and in BINARY alike; a string's null is no
  // number's, and its "-1" is kept in both.
  enum class kind { long_integer, string, real };
  for (const kind type : {kind::long_integer, kind::string, kind::real}) {
    const bool string = type == kind::string;
    const char* declared = type == kind::long_integer ? "long"
                           : string                   ? "char\" arraysize=\"*"
                                                      : "double";
    std::string fields = std::string("<FIELD name=\"objID\" datatype=\"") + declared +
                         "\"><VALUES null=\"-1\"/></FIELD>";
    for (const char band : std::string("ugriz"))
      fields += std::string("<FIELD name=\"") + band + "\" datatype=\"float\"/><FIELD name=\"err_" +
                band + "\" datatype=\"float\"/>";
    std::string rows, cells;
    for (const int id : {7, -1}) {
      const std::string written = type == kind::real && id < 0 ? "NaN" : std::to_string(id);
      if (string) {
        rows += std::string(3, '\0') + static_cast<char>(written.size()) + written;
      } else if (type == kind::real) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(id < 0 ? NAN : double{7});
        for (int k = 7; k >= 0; --k) rows += static_cast<char>(bits >> (8 * k));
      } else {
        rows += std::string(7, id < 0 ? '\xff' : '\0') + static_cast<char>(id);
      }
      cells += "<TR><TD>" + written + "</TD>";
      for (int k = 0; k < 10; ++k) {
        rows += big_endian_float(k % 2 == 0 ? 20 : .03f);
        cells += k % 2 == 0 ? "<TD>20</TD>" : "<TD>0.03</TD>";
      }
      cells += "</TR>";
    }
    for (const std::string& data :
         {"<TABLEDATA>" + cells + "</TABLEDATA>",
          "<BINARY><STREAM encoding=\"base64\">" + base64_of(rows) + "</STREAM></BINARY>"}) {
      SCOPED_TRACE(fields.substr(0, 40) + data.substr(0, 10));
      const std::string text = "<VOTABLE><RESOURCE><TABLE>" + fields + "<DATA>" + data +
                               "</DATA></TABLE></RESOURCE></VOTABLE>";
      for (const way_read& way : read_every_way(text)) {
        ASSERT_EQ(way.result.status, hueprep::table_result::read) << way.result.reason;
        EXPECT_EQ(way.events.substr(0, 5), "1 7: ") << way.how;
        EXPECT_NE(way.events.find(string ? "\n2 -1: " : "\n2 : "), std::string::npos)
            << way.how << way.events;
      }
    }
  }
}

TEST(VOTableTabledata, IntegersMayBeHexadecimal) {
  // An identifier and magnitudes in integer FIELDs, u's null 99, z a short:
  // written in hexadecimal, row 1 reads as written in decimal, to the bit,
  // and row 2's u is null either way. Row 3's z has more digits than a
  // short holds, row 4's i none: bad rows in both. Row 5's identifier is
  // its null, 2^63, past a long long's range: missing either way.
  std::string fields =
      "<FIELD name=\"objID\" datatype=\"long\"><VALUES null=\"0x8000000000000000\"/></FIELD>";
  for (const char band : std::string("ugriz"))
    fields += std::string("<FIELD name=\"") + band + "\" datatype=\"" +
              (band == 'z' ? "short" : "int") + "\">" +
              (band == 'u' ? "<VALUES null=\"0x63\"/>" : "") + "</FIELD><FIELD name=\"err_" + band +
              "\" datatype=\"float\"/>";
  const auto document = [&](const std::vector<std::vector<std::string>>& rows) {
    std::string cells;
    for (const auto& row : rows) {
      cells += "<TR>";
      for (std::size_t k = 0; k < row.size(); ++k)
        cells += "<TD>" + row[k] + "</TD>" + (k > 0 ? "<TD>0.03</TD>" : "");
      cells += "</TR>";
    }
    return "<VOTABLE><RESOURCE><TABLE>" + fields + "<DATA><TABLEDATA>" + cells +
           "</TABLEDATA></DATA></TABLE></RESOURCE></VOTABLE>";
  };
  const std::vector<std::string> long_z = {"7", "20", "19", "18", "17", "0x10000"};
  const std::vector<std::string> empty_i = {"8", "20", "19", "18", "0x", "16"};
  const std::string hexadecimal = document({{"0x1F", "0x14", "0X13", "0x12", "0x11", "0xffff"},
                                            {"0xA", "99", "0x13", "0x12", "0x11", "0x10"},
                                            long_z,
                                            empty_i,
                                            {"0x8000000000000000", "20", "19", "18", "17", "16"}});
  const std::string decimal = document({{"31", "20", "19", "18", "17", "65535"},
                                        {"10", "0x63", "19", "18", "17", "16"},
                                        long_z,
                                        empty_i,
                                        {"9223372036854775808", "20", "19", "18", "17", "16"}});
  const std::vector<way_read> expected = read_every_way(decimal);
  ASSERT_EQ(expected[0].result.status, hueprep::table_result::read) << expected[0].result.reason;
  EXPECT_EQ(expected[0].events.substr(0, 5), "1 31:");
  EXPECT_NE(expected[0].events.find("\n2 10: counted\nbad 3: z is no number: '0x10000'\n"
                                    "bad 4: i is no number: '0x'\n5 : "),
            std::string::npos)
      << expected[0].events;
  for (const way_read& way : read_every_way(hexadecimal))
    EXPECT_EQ(way.events, expected[0].events) << way.how;
}

}  // namespace
}  // namespace votable_test
