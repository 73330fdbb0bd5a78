// The fields of delimited text: RFC 4180's cases for split_fields, and the
// fast path (plain_row) against it and against read_reals, the definition
// of the values; the scan of a record's quotes against it too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hueprep/formats/delimited/plain_split.h"
#include "hueprep/formats/delimited/quote_scan.h"
#include "hueprep/formats/delimited/split_fields.h"
#include "hueprep/numbers/byte_classes.h"
#include "hueprep/numbers/free_format.h"

namespace delimited_test {
namespace {

using namespace hueprep::delimited;

std::vector<std::string> texts(const std::vector<field>& fields) {
  std::vector<std::string> t;
  for (const auto& f : fields) t.emplace_back(f.text);
  return t;
}

TEST(SplitFields, AsRfc4180Has) {
  struct Case {
    std::string record;
    char delimiter;
    std::vector<std::string> fields;
    split_status status = split_status::complete;
  } cases[] = {
      {"a,b,c", ',', {"a", "b", "c"}},
      {"a,b,c\r", ',', {"a", "b", "c"}},
      {"a,,c,", ',', {"a", "", "c", ""}},
      {"", ',', {""}},
      {"\"a,b\",\"say \"\"hi\"\"\",c", ',', {"a,b", "say \"hi\"", "c"}},
      {"\"\",x", ',', {"", "x"}},
      {"\"open,field", ',', {}, split_status::open_quote},
      // Blanks before a quote, as in a CSV written with ", " between fields.
      {"1, \"a,b\" ,\t\"c\", d\"", ',', {"1", "a,b", "c", " d\""}},
      {"1,  \"open, field", ',', {}, split_status::open_quote},
      {"a\t \"b\tc\"\t\"d\"", '\t', {"a", "b\tc", "d"}},
      {"a\tb c\td", '\t', {"a", "b c", "d"}},
      {"  1.5   2 \"a b\"  \"\" ", ' ', {"1.5", "2", "a b", ""}},
      {"   ", ' ', {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    std::vector<field> fields;
    std::string scratch;
    EXPECT_EQ(split_fields(c.record, c.delimiter, fields, scratch), c.status);
    if (c.status == split_status::complete) {
      EXPECT_EQ(texts(fields), c.fields);
    }
  }
}

// The ways of telling plain fields this processor has: every one is
// checked against the general reading.
std::vector<plain_row::lanes> lanes_here() {
  std::vector<plain_row::lanes> here{plain_row::lanes::words};
  if (hueprep::numbers::has_avx2()) here.push_back(plain_row::lanes::avx2);
  return here;
}

// The fast path gives split_fields' fields, and, for each field, the value
// read_reals reads when it takes it as plain, and leaves the field to the
// general reading otherwise only when it is no plain decimal, or is longer
// than 8 bytes, or ends in the record's first 8 bytes; every way of telling
// fields alike, on the fields in order and in a shuffled order.
void expect_same_as_general(const std::string& record, char delimiter) {
  plain_row row;
  std::vector<field> fields;
  std::string scratch;
  const bool fast = row.split(record, delimiter);
  const bool quoted = record.find('"') != std::string::npos;
  ASSERT_EQ(fast, !quoted && delimiter != ' ' && record.size() <= 4096) << record;
  if (!fast) return;
  ASSERT_EQ(split_fields(record, delimiter, fields, scratch), split_status::complete);
  ASSERT_EQ(row.fields(), fields.size()) << record;
  std::vector<std::size_t> positions;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    ASSERT_EQ(row.field(k), fields[k].text) << record;
    positions.push_back(k);
  }
  std::reverse(positions.begin() + static_cast<std::ptrdiff_t>(positions.size() / 2),
               positions.end());
  for (const plain_row::lanes how : lanes_here()) {
    for (std::size_t from = 0; from < positions.size(); from += plain_row::most_plain) {
      const int count =
          static_cast<int>(std::min<std::size_t>(plain_row::most_plain, positions.size() - from));
      const unsigned plain = row.plain(positions.data() + from, count, how);
      for (int k = 0; k < count; ++k) {
        const std::size_t position = positions[from + static_cast<std::size_t>(k)];
        const std::string_view text = fields[position].text;
        float general;
        const bool plain_form =
            hueprep::numbers::read_plain_decimal(text.data(), text.data() + text.size(), general);
        if (plain_form) {
          // The character-at-a-time path, too, gives read_reals' value.
          float defined;
          ASSERT_EQ(
              hueprep::numbers::read_reals(text.data(), text.data() + text.size(), &defined, 1),
              hueprep::numbers::read_status::ok);
          ASSERT_EQ(std::memcmp(&general, &defined, sizeof defined), 0) << record;
        }
        const bool late = text.data() + text.size() - record.data() >= 8;
        ASSERT_EQ((plain >> k & 1) != 0, plain_form && late && text.size() <= 8)
            << record << " field " << position << " lanes " << static_cast<int>(how);
        if ((plain >> k & 1) == 0) continue;
        float defined;
        ASSERT_EQ(hueprep::numbers::read_reals(text.data(), text.data() + text.size(), &defined, 1),
                  hueprep::numbers::read_status::ok);
        const float fast_value = row.value(k);
        ASSERT_EQ(std::memcmp(&fast_value, &defined, sizeof defined), 0)
            << record << " field " << position << " lanes " << static_cast<int>(how);
      }
    }
  }
}

TEST(PlainRow, SameAsTheGeneralReading) {
  const std::string long_row = [] {
    std::string r;
    while (r.size() < 5000) r += "12.5,-3.25,";
    return r;
  }();
  for (const std::string& record :
       {std::string("1237650000000000000,21.67,.149,-0.5,-1234.567,1234567,12345678,1.2.3"),
        std::string("objid,-,.,-.,5.,--1,1-2,+1,1e5, 12,12 ,nan"),
        std::string("0.1234567,-0.1234567,-123456.7,1234567.,00000000,-0000000"),
        // A minus is told in the field's word, a field of nine bytes is left
        // to the general reading, and so is the first field here (it ends at
        // byte 7).
        std::string("1234567,-1234567,-123.456,-12345.67,1.-5,-.5,-5.,.1234567,-.1234567,-"),
        std::string("x,1\r"), std::string("1,2,\"3\""), long_row.substr(0, 4096),
        long_row.substr(0, 4097), std::string(64, ',') + "1.5", std::string(63, 'x') + ",21.5"}) {
    expect_same_as_general(record, ',');
  }
  // Random records of the bytes that matter, fields across the 64-byte words.
  std::mt19937 rng(11);
  const char alphabet[] = "0123456789.-,,\r x\"\t";
  for (int n = 0; n < 200000; ++n) {
    std::string record(1 + rng() % 150, ' ');
    const std::size_t kinds = n % 4 == 0 ? sizeof alphabet - 1 : 14;
    for (char& c : record) c = alphabet[rng() % kinds];
    expect_same_as_general(record, n % 8 == 0 ? '\t' : ',');
  }
}

// The scan of a record's quotes, in pieces of any size, says what
// split_fields says of the whole: whether it ends inside a quoted field.
TEST(QuoteScan, SameVerdictAsSplitFields) {
  std::mt19937 rng(13);
  const char alphabet[] = "ab\"\"\",, \t\r\n";
  for (int n = 0; n < 200000; ++n) {
    std::string record(rng() % 24, ' ');
    for (char& c : record) c = alphabet[rng() % (sizeof alphabet - 1)];
    const char delimiter = ",\t "[n % 3];
    std::vector<field> fields;
    std::string scratch;
    const bool open = split_fields(record, delimiter, fields, scratch) == split_status::open_quote;
    quote_scan whole(delimiter), pieces(delimiter);
    whole.follow(record);
    for (std::size_t at = 0; at < record.size();) {
      const std::size_t piece = 1 + rng() % 5;
      pieces.follow(std::string_view(record).substr(at, piece));
      at += piece;
    }
    ASSERT_EQ(whole.inside(), open) << record << " delimiter " << static_cast<int>(delimiter);
    ASSERT_EQ(pieces.inside(), open) << record;
  }
}

}  // namespace
}  // namespace delimited_test
