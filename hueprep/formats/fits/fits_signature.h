#pragma once
// How a FITS file is known before it is read: by its first bytes, and, as a
// hint, by its name.
#include <string_view>

#include "hueprep/source/text_check.h"

namespace hueprep::fits {

// How a FITS file begins: its first card, the keyword SIMPLE.
constexpr std::string_view magic = "SIMPLE  =";

// What the text check does with a FITS file, binary after its headers:
// lets it through where it may be read as a table (`read_as_fits`), refuses
// it where text is read.
constexpr binary_format as_binary(bool read_as_fits) {
  return {magic,
          read_as_fits ? nullptr : "FITS file: not a text catalogue; read it with --format=fits"};
}

// Whether `name` ends as a FITS file's name does, before any compression
// suffix: a hint only, to load CFITSIO early; the format is told by the bytes.
bool named_fits(std::string_view name);

}  // namespace hueprep::fits
