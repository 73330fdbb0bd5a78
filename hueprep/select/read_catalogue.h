#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "hueprep/formats/catalogue_format.h"
#include "hueprep/formats/catalogue_reader.h"
#include "hueprep/formats/columns.h"
#include "hueprep/select/joined_selection.h"
#include "hueprep/select/object_ids.h"
#include "hueprep/select/selection.h"
#include "hueprep/select/tables.h"

namespace hueprep {

// Opens the catalogue file `name` for reading: a descriptor, or -1 with
// errno set.
int open_catalogue(std::string_view name);

// How to read a catalogue, beyond the maximum error.
struct reading_options {
  // What a line or row that cannot be read does; none: the format's default
  // (default_on_bad_line).
  std::optional<bad_line_mode> on_bad_line;
  catalogue_format format = catalogue_format::automatic;
  const ten_columns* columns = nullptr;  // the ten columns of a table, when named
  int hdu = 0;  // the FITS extension to read, from 1; 0: the first that fits
  // What the columns named hold (--fluxes, --flux-errors), the magnitudes
  // of nanomaggies (--magnitudes), and the Galactic extinction to take off
  // (--deredden, --extinction-columns): for tables only.
  photometry named_photometry;
  magnitude_system nanomaggies_as = magnitude_system::asinh;
  bool deredden = false;
  const five_columns* extinction = nullptr;
  object_ids* ids = nullptr;               // where selected objects stand, when asked (--ids)
  const std::string* id_column = nullptr;  // a table's identifier column, when named
  std::FILE* terminal = nullptr;           // where to show progress, or nowhere
  // Told the columns of a table that a naming convention chose (not named
  // in `columns`), before its rows are read.
  std::function<void(const std::string&)> columns_chosen;
  // The file's name says FITS (.fits, .fit, .fts, compressed or not): a
  // hint only, to load CFITSIO while the first bytes are decompressed; the
  // format is still told by the bytes.
  bool named_fits = false;
  // Only find the catalogue's format and columns, and read no record: the
  // check of every catalogue before a long reading.
  bool header_only = false;
  // The catalogue is a regular file opened by name: read from its first
  // byte with pread, so that readings of its parts may share a descriptor.
  bool from_start = false;
  // Threads beside the reading's own may be started: to decompress, and to
  // load CFITSIO meanwhile.
  bool side_threads = true;
  // The threads a reader that runs its own may use (DuckDB's, for a
  // Parquet file).
  unsigned threads = 1;
  // The parts read at once, each by a reader of its own, where such
  // readers share memory (DuckDB's queries).
  unsigned parts_at_once = 1;
};

// Where the reading of a part tells how far it has come: the bytes of the
// file read, and the bytes of text they gave (more, when compressed).
struct part_progress {
  void (*report)(void* context, std::uint64_t file_bytes, std::uint64_t text_bytes) = nullptr;
  void* context = nullptr;
  // Told what the catalogue's records are ("lines", "rows") before they are read.
  void (*units)(void* context, const char* units) = nullptr;
};

// The buffer a part is read through, one per thread.
constexpr std::size_t part_buffer_size = 256 * 1024;

// Reads into `part` the part of the catalogue on `fd` whose records start
// at an offset of its text in [begin, end) (a whole catalogue: 0, no_end),
// through `buffer` of part_buffer_size bytes. A part that begins past 0
// needs a plain file, which it reads with pread: parts of one file may be
// read at once through one descriptor. `options.terminal` is not used.
void read_part(int fd, float max_error, const reading_options& options, std::uint64_t begin,
               std::uint64_t end, char* buffer, const part_progress& progress, part_result& part);

// Reads the catalogue on `fd` and fills `tables` with the colours of the
// objects that pass the selection. Reading ends at the end of the file or,
// as `on_bad_line` says, at the first line or row whose values cannot be
// read. When more objects pass than the tables hold, the reading goes on to
// count them, and the status says too_many.
catalogue_outcome read_catalogue(int fd, float max_error, colour_tables& tables,
                                 catalogue_counts& counts, const reading_options& options = {});

}  // namespace hueprep
