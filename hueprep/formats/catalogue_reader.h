#pragma once
// One reader per catalogue format, all behind this one interface: whether
// the first bytes of a catalogue look like its format, and the reading of
// its records into a sink. Each format's folder defines its reader;
// catalogue_format.cpp asks them in order.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hueprep/formats/columns.h"
#include "hueprep/formats/header_line.h"
#include "hueprep/formats/record_sink.h"
#include "hueprep/source/byte_source.h"

namespace hueprep {

enum class catalogue_format {
  automatic,
  fixed,
  csv,
  tsv,
  ecsv,
  fits,
  basic,
  commented_header,
  fixed_width,
  ipac,
  vizier_tsv,
  parquet,
  votable,
};

// Where a part of a catalogue ends when it goes to the end.
constexpr std::uint64_t no_end = UINT64_MAX;

// What a reader reads: the catalogue's text, through one buffer its caller
// owns, telling `on_fill` after each fill (the progress line).
struct reader_input {
  byte_source& text;
  char* buffer;
  std::size_t capacity;
  fill_callback on_fill = nullptr;
  void* context = nullptr;
  // The part of the catalogue to read: the records that start at an offset
  // of its text in [begin, end) -- a record that starts before `end` is
  // read whole. Numbers (lines, rows) count from 1 at the part's first
  // record. A part that begins past 0 is read from a text that can seek
  // (byte_source::seek), the whole file's, where a table finds its header.
  std::uint64_t begin = 0;
  std::uint64_t end = no_end;
  // The catalogue's descriptor, where it is a regular file read as it is
  // (not decompressed), for a reader that reads the file by its own means
  // (Parquet, from its end); -1 otherwise.
  int fd = -1;
  // The threads such a reader may use (DuckDB's), and the parts read at
  // once by readers like it, which share its memory.
  unsigned threads = 1;
  unsigned parts_at_once = 1;
  // The format was told by the text, which the telling read past a UTF-8
  // byte-order mark at its start, as the reading must; not when the format
  // was named (--format=fixed reads every byte as the survey's text).
  bool told_by_content = false;
};

// What a head of text says of a format: it is, it is not, or the head ends
// before it can tell (more of the text must be taken).
enum class recognition { no, yes, more };

// The first bytes of a catalogue, as every reader judges them.
struct catalogue_head {
  std::string_view bytes;
  bool whole;         // all of the text
  header_line first;  // its first line that is neither blank nor a comment
};

struct catalogue_reader {
  catalogue_format format;
  const char* word;         // as --format names it: "csv"
  const char* description;  // for the user: "a CSV table"
  bool table;               // a table's rows, not the survey's fixed-column lines
  bool reads_to_end;        // its reading takes the text to its end (a FITS file may
                            // hold more after its table, unread)
  const char* unit;         // what the catalogue is made of, for messages: "line", "row"
  const char* units;        // and in the plural, for the progress line
  // Whether a catalogue that begins with `head` is of this format; `named`,
  // the ten columns named by the user, or nullptr.
  recognition (*recognise)(const catalogue_head& head, const ten_columns* named);
  // Reads the catalogue's records into `sink`.
  table_result (*read)(reader_input& in, const table_request& request, record_sink& sink);
};

}  // namespace hueprep
