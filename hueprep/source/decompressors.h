#pragma once
#include <memory>

#include "hueprep/source/byte_source.h"

namespace hueprep {

// One per format, each in its own file: the decompressed bytes of
// `compressed`. A stream that is cut short, corrupt, or followed by anything
// but another stream of its format is a read failure, never an end.
std::unique_ptr<byte_source> make_gzip_source(byte_source& compressed);
std::unique_ptr<byte_source> make_bzip2_source(byte_source& compressed);
std::unique_ptr<byte_source> make_xz_source(byte_source& compressed);
std::unique_ptr<byte_source> make_zstd_source(byte_source& compressed);
std::unique_ptr<byte_source> make_lz4_source(byte_source& compressed);
// zstd or lz4, as the first frame after the skippable ones it begins with
// tells (skippable_frames.cpp).
std::unique_ptr<byte_source> make_skippable_first_source(byte_source& compressed);

}  // namespace hueprep
