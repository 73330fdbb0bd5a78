#pragma once
#include <cstddef>
#include <string_view>

namespace hueprep {

// Bytes enough to tell the foreign formats apart (a tar header's magic
// stands at bytes 257 to 262).
constexpr std::size_t foreign_magic_size = 263;

// Why a Parquet file met as a stream of text is not read: its reader
// starts at the file's end, which a pipe or a compressed stream does not
// give. A Parquet file of its own is read as a table.
constexpr const char* parquet_stream_refusal =
    "Parquet file on a pipe or compressed: not read; a Parquet file is read from its end, so "
    "give the file itself, not compressed";

// When the first bytes `head` (all of them when there are fewer than
// foreign_magic_size) are those of a format that is no catalogue -- an
// archive, a compression hueprep does not read (or one it reads, inside a
// compressed stream), a binary table, an image, a program -- why it is
// refused and what to do instead; nullptr otherwise.
const char* foreign_format(const unsigned char* head, std::size_t size);

// When the first bytes of a catalogue's text are not text -- a NUL byte, or
// a control character other than tab, line end, vertical tab, form feed and
// carriage return -- why it is refused, written into `reason` (of
// `reason_size` bytes); nullptr when they are text.
const char* binary_fault(const unsigned char* text, std::size_t size, char* reason,
                         std::size_t reason_size);

// When the first bytes of a catalogue's text end their lines in a CR alone
// (classic Mac OS text) -- they hold no line feed, and a CR followed by more
// text -- why it is refused; nullptr otherwise. Such lines would be read as
// one line, which no format could make sense of.
const char* line_end_fault(const unsigned char* text, std::size_t size);

}  // namespace hueprep
