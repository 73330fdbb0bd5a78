#pragma once
// A PNG file of an RGB picture, compressed with ISA-L's deflate: several
// times faster than the zlib that cairo's own PNG writer uses, which for a
// picture of 1600 x 1600 pixels cost as much as reading a large catalogue.
#include <cstdint>
#include <string>

namespace hueprep::plot {

// Writes the `width` x `height` picture whose rows, `stride` bytes apart,
// hold a 32-bit pixel each, 0x00RRGGBB in native byte order (cairo's RGB24),
// as an 8-bit RGB PNG file to `fd`. False, with the reason in `why`, when
// writing fails.
bool write_png(int fd, const unsigned char* pixels, int width, int height, int stride,
               std::string& why);

}  // namespace hueprep::plot
