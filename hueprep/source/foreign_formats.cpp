/*
 * Tells from the first bytes of some data that it is no catalogue text, and words the refusal. One
 * check compares the bytes with a table of magic numbers and then with the compressions that
 * detect_compression knows; the other two scan the bytes themselves, for control characters and
 * for lines ended by a lone CR. The checks keep no state and do not call each other. The refusals
 * are string literals that last as long as the program, except the one binary_fault writes into
 * its caller's buffer.
 */
#include "hueprep/source/foreign_formats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hueprep/source/compression.h"

namespace hueprep {
namespace {

// Rows are tried from the top and the first match wins, so a magic that begins with another row's
// magic must stand before it.
struct foreign {
  const char* magic;
  // Counted by hand, since a magic may hold NUL bytes: strlen would give 1 for the three bytes of
  // the lzma row. The 16 of the SQLite row takes in the literal's own terminating NUL.
  std::size_t magic_size;
  std::size_t offset;
  const char* reason;
};

constexpr const char* utf16_refusal =
    "UTF-16 text: not read; convert it to UTF-8 first (iconv -f UTF-16 -t UTF-8; XML: xmllint "
    "--encode UTF-8)";
constexpr const char* utf32_refusal =
    "UTF-32 text: not read; convert it to UTF-8 first (iconv -f UTF-32 -t UTF-8)";

// Each format by its magic number. The text after the colon says what to
// do: most of these hold a catalogue only after unpacking or exporting.
constexpr foreign formats[] = {
    {"PK\x03\x04", 4, 0, "zip archive: not a catalogue; unpack it first"},
    {"PK\x05\x06", 4, 0, "zip archive (empty): not a catalogue"},
    {"PK\x07\x08", 4, 0, "zip archive: not a catalogue; unpack it first"},
    {"7z\xbc\xaf\x27\x1c", 6, 0, "7z archive: not a catalogue; unpack it first"},
    {"Rar!\x1a\x07", 6, 0, "RAR archive: not a catalogue; unpack it first"},
    {"ustar", 5, 257, "tar archive: not a catalogue; unpack it first"},
    {"\x1f\x9d", 2, 0, "compress (.Z) data: not read here; decompress it first (gzip -d)"},
    {"\x1f\x1e", 2, 0, "pack (.z) data: not read here; decompress it first (gzip -d)"},
    {"\x02\x21\x4c\x18", 4, 0, "lz4 legacy data (lz4 -l): not read here; decompress it first"},
    {"\x5d\x00\x00", 3, 0, "lzma data (.lzma): not read here; decompress it first (xz -d)"},
    {"LZIP", 4, 0, "lzip data: not read here; decompress it first (lzip -d)"},
    {"PAR1", 4, 0, parquet_stream_refusal},
    {"\x89HDF\r\n\x1a\n", 8, 0, "HDF5 file: not a catalogue; export the table as text first"},
    {"ARROW1", 6, 0, "Arrow file: not a catalogue; export the table as text first"},
    {"SQLite format 3", 16, 0, "SQLite database: not a catalogue; export the table as text first"},
    {"\x93NUMPY", 6, 0, "NumPy array file: not a catalogue; write the table as text first"},
    {"\x89PNG\r\n\x1a\n", 8, 0, "PNG image: not a catalogue"},
    {"\xff\xd8\xff", 3, 0, "JPEG image: not a catalogue"},
    {"GIF8", 4, 0, "GIF image: not a catalogue"},
    {"%PDF-", 5, 0, "PDF document: not a catalogue"},
    {"\x7f"
     "ELF",
     4, 0, "ELF executable: not a catalogue"},
    {"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8, 0, "Microsoft Office document: not a catalogue"},
    // Text in UTF-32 or UTF-16 (a spreadsheet's "Unicode text", an XML
    // writer's), told by its byte-order mark: UTF-32's little-endian one
    // begins as UTF-16's.
    {"\xff\xfe\x00\x00", 4, 0, utf32_refusal},
    {"\x00\x00\xfe\xff", 4, 0, utf32_refusal},
    {"\xff\xfe", 2, 0, utf16_refusal},
    {"\xfe\xff", 2, 0, utf16_refusal},
};

// A compression hueprep reads, met again in the text it gave: a file
// compressed twice. (A file's own compression is told before its text is
// looked at, so only a decompressed text can begin so.)
const char* compressed_twice(compression format) {
  switch (format) {
    case compression::gzip:
      return "gzip data inside the compressed data: compressed twice; decompress it once first";
    case compression::bzip2:
      return "bzip2 data inside the compressed data: compressed twice; decompress it once first";
    case compression::xz:
      return "xz data inside the compressed data: compressed twice; decompress it once first";
    case compression::zstd:
      return "zstd data inside the compressed data: compressed twice; decompress it once first";
    case compression::lz4:
      return "lz4 data inside the compressed data: compressed twice; decompress it once first";
    case compression::zstd_or_lz4:
      return "zstd or lz4 data inside the compressed data: compressed twice; decompress it once "
             "first";
    case compression::none:
      break;
  }
  return nullptr;
}

}  // namespace

// A head too short for a row's magic does not match that row, and an empty head gives nullptr.
const char* foreign_format(const unsigned char* head, std::size_t size) {
  // The size test comes first and keeps memcmp inside `head`: the tar row needs 257 + 5 = 262
  // bytes.
  for (const foreign& f : formats)
    if (size >= f.offset + f.magic_size && std::memcmp(head + f.offset, f.magic, f.magic_size) == 0)
      return f.reason;
  return compressed_twice(detect_compression(head, std::min(size, compression_magic_size)));
}

// The result is `reason` itself, so it lives only as long as the caller's buffer; snprintf cuts a
// message that does not fit. When nullptr is returned the buffer is left untouched.
const char* binary_fault(const unsigned char* text, std::size_t size, char* reason,
                         std::size_t reason_size) {
  for (std::size_t k = 0; k < size; ++k) {
    const unsigned char c = text[k];
    // Bytes from 0x80 up pass, so UTF-8 and other 8-bit text is not refused here.
    if (c >= 0x20 || (c >= '\t' && c <= '\r')) continue;
    // Only the first offending byte is reported, counted from 1: a NUL at text[0] is "byte 1".
    if (c == 0)
      std::snprintf(reason, reason_size, "binary data (a NUL byte at byte %zu): not a catalogue",
                    k + 1);
    else
      std::snprintf(reason, reason_size,
                    "binary data (control character 0x%02x at byte %zu): not a catalogue", c,
                    k + 1);
    return reason;
  }
  return nullptr;
}

const char* line_end_fault(const unsigned char* text, std::size_t size) {
  // A single line feed anywhere clears the text, even when lone CRs stand beside it.
  if (std::memchr(text, '\n', size) != nullptr) return nullptr;
  // A CR in the last byte is not judged, as its line feed may come next: "a\r" passes, "a\rb" is
  // refused. In a run of CRs the last one decides. Writing k + 1 < size rather than k < size - 1
  // avoids wrapping round when size is 0.
  for (std::size_t k = 0; k + 1 < size; ++k)
    if (text[k] == '\r' && text[k + 1] != '\r')
      return "lines that end in a CR alone (classic Mac OS text): not read; convert the line "
             "ends first (tr '\\r' '\\n')";
  return nullptr;
}

}  // namespace hueprep
