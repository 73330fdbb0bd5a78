/*
 * Judges a name by its ending alone, taking off at most one compression suffix: "a.fits.gz"
 * passes, while "a.fits.gz.xz" and "a.Fits" do not.
 */
#include "hueprep/formats/fits/fits_signature.h"

namespace hueprep::fits {

bool named_fits(std::string_view name) {
  for (const std::string_view compressed : {".gz", ".bz2", ".xz", ".zst", ".lz4"})
    if (name.ends_with(compressed)) {
      name.remove_suffix(compressed.size());
      break;
    }
  for (const std::string_view fits : {".fits", ".fit", ".fts", ".FITS", ".FIT", ".FTS"})
    if (name.ends_with(fits)) return true;
  return false;
}

}  // namespace hueprep::fits
