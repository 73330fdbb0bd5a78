#pragma once
// One header of a FITS file: its keywords and their values, read card by
// card with CFITSIO's own parsing of a card (fits_get_keyname,
// fits_parse_value; cfitsio.h), from the blocks of a fits_stream.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hueprep/formats/fits/fits_stream.h"

namespace hueprep::fits {

constexpr std::size_t block_size = 2880;  // a header or data block
constexpr std::size_t card_size = 80;

class header {
 public:
  // Reads the header that starts here, up to the block of its END card.
  // False, with the reason in `why`, when the data ends first, reading
  // fails, or a card is not one.
  bool read(fits_stream& in, std::string& why);

  // Whether the header holds `keyword` with a value.
  bool has(std::string_view keyword) const { return value(keyword) != nullptr; }
  std::optional<long long> integer(std::string_view keyword) const;
  std::optional<double> real(std::string_view keyword) const;
  std::optional<std::string> text(std::string_view keyword) const;
  // keyword + n, as TTYPE3, TFORM3.
  static std::string indexed(std::string_view keyword, long n) {
    return std::string(keyword) + std::to_string(n);
  }

  // The bytes of the data after the header, in whole blocks: BITPIX, the
  // NAXISn, PCOUNT and GCOUNT as the standard combines them.
  std::optional<std::uint64_t> data_size() const;

 private:
  const std::string* value(std::string_view keyword) const;

  std::vector<std::pair<std::string, std::string>> cards_;  // keyword, value as written
};

}  // namespace hueprep::fits
