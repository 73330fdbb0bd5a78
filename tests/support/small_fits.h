/*
 * Builds the whole file as one string in memory. fits_table makes two headers from the 80-byte
 * cards of fits_card, appends the rows' floats, and fills each of these three parts to whole
 * 2880-byte blocks before joining them. The row width, field count and names in the header must
 * change together with the array size.
 */
#pragma once
// A small FITS file for the tests of format detection: an empty primary
// header, then a binary table of the ten E columns psfMag_u, psfMagErr_u,
// ... psfMagErr_z, one row per record given.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline std::string fits_card(const std::string& text) {
  std::string card = text;
  // Also cuts a longer text at 80 bytes, so the cards after it keep their place.
  card.resize(80, ' ');
  return card;
}

inline std::string fits_table(const std::vector<std::array<float, 10>>& rows) {
  auto padded = [](std::string part, char fill) {
    // Rounds up to whole blocks: 2880 bytes stay 2880, 2881 become 5760, and no rows give no data
    // block.
    part.resize((part.size() + 2879) / 2880 * 2880, fill);
    return part;
  };
  const std::string primary = fits_card("SIMPLE  =                    T") +
                              fits_card("BITPIX  =                    8") +
                              fits_card("NAXIS   =                    0") + fits_card("END");
  std::string table =
      fits_card("XTENSION= 'BINTABLE'") + fits_card("BITPIX  =                    8") +
      fits_card("NAXIS   =                    2") + fits_card("NAXIS1  =                   40") +
      fits_card("NAXIS2  = " + std::to_string(rows.size())) +
      fits_card("PCOUNT  =                    0") + fits_card("GCOUNT  =                    1") +
      fits_card("TFIELDS =                   10");
  const char* names[] = {"psfMag_u",    "psfMagErr_u", "psfMag_g",    "psfMagErr_g", "psfMag_r",
                         "psfMagErr_r", "psfMag_i",    "psfMagErr_i", "psfMag_z",    "psfMagErr_z"};
  for (int k = 0; k < 10; ++k) {
    table += fits_card("TTYPE" + std::to_string(k + 1) + " = '" + names[k] + "'");
    table += fits_card("TFORM" + std::to_string(k + 1) + " = 'E'");
  }
  table += fits_card("END");
  std::string data;
  for (const auto& row : rows)
    for (const float value : row) {
      std::uint32_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      // High byte first, as FITS stores numbers: 1.0f gives 3F 80 00 00.
      for (int shift = 24; shift >= 0; shift -= 8) data += static_cast<char>(bits >> shift);
    }
  return padded(primary, ' ') + padded(table, ' ') + padded(data, '\0');
}
