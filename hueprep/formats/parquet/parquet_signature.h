#pragma once
// How a Parquet file is known: by its magic number, "PAR1", at its start
// and at its end, where its footer -- the schema, the row groups -- lies.
// The reading starts from the end, so a Parquet file is read only as a
// file of its own, never from a pipe or a compressed stream.
#include <string_view>

namespace hueprep::parquet {

constexpr std::string_view magic = "PAR1";

// Whether `fd` is a regular file that begins as a Parquet file. The
// descriptor's offset does not move.
bool begins_as_parquet(int fd);

// Why a Parquet file that `begins_as_parquet` cannot be read as one: it is
// too short, or does not end with the magic number (a copy cut short);
// nullptr when it can.
const char* cut_short(int fd);

}  // namespace hueprep::parquet
