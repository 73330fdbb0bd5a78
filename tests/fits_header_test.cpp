// The size of the data after a FITS header, as its keywords give it: the
// rows and their width, the heap, the groups, in whole 2880-byte blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

#include "hueprep/formats/fits/fits_stream.h"
#include "hueprep/formats/fits/header.h"
#include "memory_source.h"

namespace fits_header_test {
namespace {

// A header of one card for each KEYWORD=VALUE in `cards` (separated by
// blanks), and END, in its blocks.
std::string header_of(const std::string& cards) {
  std::string h;
  // Holds one 80-column card and the NUL that snprintf adds.
  char card[81];
  // Extraction splits at blanks, so a value cannot contain one, not even inside quotes.
  std::istringstream in(cards);
  for (std::string keyword_value; in >> keyword_value;) {
    const std::size_t equals = keyword_value.find('=');
    // The name is padded to 8 columns, then come "= ", the value set right in 20 columns and 50
    // blanks: 8 + 2 + 20 + 50 = 80. A longer name or value would shift what follows it, and
    // snprintf would cut the card at 80.
    std::snprintf(card, sizeof card, "%-8s= %20s%50s", keyword_value.substr(0, equals).c_str(),
                  keyword_value.substr(equals + 1).c_str(), "");
    h += card;
  }
  std::snprintf(card, sizeof card, "%-80s", "END");
  h += card;
  // Rounds up to whole blocks and pads with blanks: seven keywords and END make 640 bytes, which
  // become 2880, while a length already a multiple of 2880 stays as it is.
  h.resize((h.size() + 2879) / 2880 * 2880, ' ');
  return h;
}

TEST(FitsHeader, DataSize) {
  // Empty: expected where the keywords give no usable size. It differs from 0, which says that no
  // data follow the header.
  const std::optional<std::uint64_t> none;
  struct Case {
    const char* what;
    const char* cards;  // KEYWORD=VALUE ...
    // Counted in whole blocks. Two groups of 1000 bytes, each with 500 more, make 2 * (500 + 1000)
    // = 3000 bytes, hence 5760. For random groups the zero NAXIS1 stays out of the product: 4 *
    // 100 * (6 + 3 * 4) = 7200 bytes, hence 8640.
    std::optional<std::uint64_t> size;
  } cases[] = {
      {"100 rows of 40 bytes: 4000 bytes, in two blocks",
       "XTENSION='BINTABLE' BITPIX=8 NAXIS=2 NAXIS1=40 NAXIS2=100 PCOUNT=0 GCOUNT=1", 5760},
      {"rows that fill one block", "BITPIX=8 NAXIS=2 NAXIS1=288 NAXIS2=10 PCOUNT=0 GCOUNT=1", 2880},
      {"a row one byte past a block", "BITPIX=8 NAXIS=2 NAXIS1=2881 NAXIS2=1 PCOUNT=0 GCOUNT=1",
       5760},
      {"no rows", "BITPIX=8 NAXIS=2 NAXIS1=40 NAXIS2=0 PCOUNT=0 GCOUNT=1", 0},
      {"4000 bytes of rows and a heap of 1760 fill two blocks",
       "BITPIX=8 NAXIS=2 NAXIS1=40 NAXIS2=100 PCOUNT=1760 GCOUNT=1", 5760},
      {"a heap one byte longer: a third block",
       "BITPIX=8 NAXIS=2 NAXIS1=40 NAXIS2=100 PCOUNT=1761 GCOUNT=1", 8640},
      {"a heap and no rows", "BITPIX=8 NAXIS=2 NAXIS1=40 NAXIS2=0 PCOUNT=100 GCOUNT=1", 2880},
      {"rows of no bytes and a heap", "BITPIX=8 NAXIS=2 NAXIS1=0 NAXIS2=2900 PCOUNT=100 GCOUNT=1",
       2880},
      {"two groups of 1000 bytes and a heap of 500: 3000 bytes",
       "BITPIX=8 NAXIS=2 NAXIS1=1000 NAXIS2=1 PCOUNT=500 GCOUNT=2", 5760},
      {"no groups", "BITPIX=8 NAXIS=2 NAXIS1=40 NAXIS2=100 PCOUNT=10 GCOUNT=0", 0},
      {"an image of 16-bit values, no PCOUNT or GCOUNT: 20000 bytes",
       "SIMPLE=T BITPIX=16 NAXIS=2 NAXIS1=100 NAXIS2=100", 20160},
      {"a cube of doubles: 8000 bytes", "BITPIX=-64 NAXIS=3 NAXIS1=10 NAXIS2=10 NAXIS3=10", 8640},
      {"a primary header without data", "SIMPLE=T BITPIX=8 NAXIS=0", 0},
      {"random groups: 100 groups of 6 parameters and 3 x 4 singles, 7200 bytes",
       "SIMPLE=T BITPIX=-32 NAXIS=3 NAXIS1=0 NAXIS2=3 NAXIS3=4 GROUPS=T PCOUNT=6 GCOUNT=100", 8640},
      {"2^50 rows of 2880 bytes",
       "BITPIX=8 NAXIS=2 NAXIS1=2880 NAXIS2=1125899906842624 PCOUNT=0 GCOUNT=1",
       std::uint64_t{2880} << 50},
      {"2^62 bytes: no file's size",
       "BITPIX=8 NAXIS=2 NAXIS1=2147483648 NAXIS2=2147483648 PCOUNT=0 GCOUNT=1", none},
      {"an axis past 2^64", "BITPIX=64 NAXIS=3 NAXIS1=4294967296 NAXIS2=4294967296 NAXIS3=2", none},
      {"no NAXIS2", "BITPIX=8 NAXIS=2 NAXIS1=40", none},
      {"a negative NAXIS2", "BITPIX=8 NAXIS=2 NAXIS1=40 NAXIS2=-1", none},
      {"a negative PCOUNT", "BITPIX=8 NAXIS=2 NAXIS1=40 NAXIS2=1 PCOUNT=-1", none},
      {"a negative GCOUNT", "BITPIX=8 NAXIS=2 NAXIS1=40 NAXIS2=1 GCOUNT=-1", none},
      {"no BITPIX", "NAXIS=1 NAXIS1=40", none},
      {"NAXIS past 999", "BITPIX=8 NAXIS=1000", none},
      {"NAXIS not a whole number", "BITPIX=8 NAXIS=2.0", none},
  };
  for (const auto& c : cases) {
    // Names the case in a failure message, since all cases fail at the same lines.
    SCOPED_TRACE(c.what);
    memory_source source(header_of(c.cards));
    char buffer[hueprep::fits::block_size];
    hueprep::fits::fits_stream in(source, buffer, sizeof buffer);
    // A new header for each case, so that no keyword is left over from the one before.
    hueprep::fits::header h;
    std::string why;
    // Must succeed even for the cases that expect no size: bad or absent keywords show up in
    // data_size, not in reading. A failure here ends the whole test, later cases included.
    ASSERT_TRUE(h.read(in, why)) << why;
    // Compares optionals, so an empty one equals only an empty one and never 0.
    EXPECT_EQ(h.data_size(), c.size);
  }
}

}  // namespace
}  // namespace fits_header_test
