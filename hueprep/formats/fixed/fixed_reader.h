#pragma once
// The survey's fixed-column catalogue: a line per object, its ten values in
// columns 164 to 218 (fixed_columns.h).
#include "hueprep/formats/catalogue_reader.h"
#include "hueprep/formats/record_sink.h"
#include "hueprep/source/line_reader.h"

namespace hueprep {

// Reads the lines of `lines` into `sink`, numbered from 1, until the end of
// the catalogue or a bad line that ends the reading. Failed, with the
// source's reason, when the text cannot be read.
// Lines that start at `end` or after are left unread (another part's).
// With `past_byte_order_mark`, a UTF-8 byte-order mark that begins the
// text is no part of its first line.
table_result read_fixed(line_reader& lines, record_sink& sink, std::uint64_t end = no_end,
                        bool past_byte_order_mark = false);

// The survey's text as a catalogue format: known by a first record whose
// columns 164-218 hold ten numbers, read by read_fixed.
extern const catalogue_reader fixed_catalogue;

}  // namespace hueprep
