#include "hueprep/select/read_catalogue.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "hueprep/base/threads.h"
#include "hueprep/formats/fits/cfitsio.h"
#include "hueprep/formats/fits/fits_signature.h"
#include "hueprep/formats/parquet/parquet_signature.h"
#include "hueprep/progress/progress.h"
#include "hueprep/select/colours.h"
#include "hueprep/select/selection.h"
#include "hueprep/source/catalogue_text.h"
#include "hueprep/source/foreign_formats.h"

namespace hueprep {
namespace {

// The reading buffer. The kernel copies the whole catalogue into it, which
// goes faster into a huge page than into 4 KB pages. One reading at a time.
char* read_buffer() {
  alignas(huge_page) static char buffer[part_buffer_size];
  static const int advised = ::madvise(buffer, sizeof buffer, MADV_HUGEPAGE);
  static_cast<void>(advised);
  return buffer;
}

}  // namespace

int open_catalogue(std::string_view name) {
  // A name with a NUL byte names no file.
  if (name.find('\0') != std::string_view::npos) {
    errno = EINVAL;
    return -1;
  }
  const std::string path(name);
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

namespace {

bool regular_file(int fd) {
  struct stat info;
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

void fail_part(part_result& part, const char* reason) {
  part.outcome.status = catalogue_status::read_failed;
  part.outcome.reason = reason;  // a copy: the source that wrote it goes first
}

// Tells the part's progress, after each fill of the reader's buffer, the
// bytes of the file read and of the text they gave.
struct fill_hook {
  const part_progress* shown;
  const catalogue_text* file;
  static void filled(void* context, std::uint64_t text_bytes) {
    const auto* hook = static_cast<const fill_hook*>(context);
    hook->shown->report(hook->shown->context, hook->file->file_bytes(), text_bytes);
  }
};

void read_selected(int fd, float max_error, const reading_options& options, std::uint64_t begin,
                   std::uint64_t end, char* buffer, const part_progress& progress,
                   part_result& part) {
  catalogue_outcome& outcome = part.outcome;
  // Binary data passes only when the file may be read as a FITS table.
  const bool fits_read =
      options.format == catalogue_format::automatic || options.format == catalogue_format::fits;
  catalogue_text file(fd, options.from_start, options.side_threads);
  if (!file.open()) return fail_part(part, file.failure());
  // Loading CFITSIO takes some milliseconds, in which a compressed table's
  // decompression would fill its chunks and wait for the reader: where the
  // name says FITS, the library loads on a thread of its own meanwhile --
  // once the decompression's thread has started, as no thread starts while
  // the dynamic loader is at work.
  auto load_cfitsio = [] {
    const char* why;
    fits::cfitsio(why);
  };
  side_thread loading_cfitsio;
  if (fits_read && options.named_fits && begin == 0 && options.side_threads)
    loading_cfitsio.start(load_cfitsio);  // without a thread, it loads when needed
  // A Parquet file is read from its end, by DuckDB, never as a stream of
  // text: it is told by the file's own first bytes.
  catalogue_format format = options.format;
  const bool parquet_file = file.format() == compression::none && parquet::begins_as_parquet(fd);
  if (parquet_file && format == catalogue_format::automatic) format = catalogue_format::parquet;
  if (parquet_file && format != catalogue_format::parquet)
    return fail_part(part, "Parquet file: not a text catalogue; read it with --format=parquet");
  if (!parquet_file && format == catalogue_format::parquet)
    return fail_part(part, file.format() != compression::none || !regular_file(fd)
                               ? parquet_stream_refusal
                               : "not a Parquet file: it does not begin with PAR1");
  if (!parquet_file && !file.take_head(fits::as_binary(fits_read))) {
    // Binary data from a broken compressed stream fails for the stream's reason.
    if (file.found_binary()) file.rest_decompresses();
    return fail_part(part, file.text().failure());
  }
  std::string undetected;
  if (format == catalogue_format::automatic) {
    bool comments_alone = false;
    if (!detect_format(file, options.columns, format, undetected, &comments_alone))
      return fail_part(part, undetected.c_str());
    // Comment lines with no record among them are an empty catalogue, as
    // no byte is: no record, and no format an option could be wrong for.
    // (Read as fixed-column text, the comments would be bad records, and
    // stop the reading of the catalogues after it; blank lines alone read
    // as that text's blank lines, as they always did.)
    if (comments_alone) {
      outcome.empty = begin == 0;  // told once, by its first part
      // The head holds all the text: a compressed stream has ended.
      if (const char* notice = file.text().notice()) outcome.notice = notice;
      return;
    }
  }
  // An option given for a format it does not apply to; an empty catalogue
  // is of no format an option could be wrong for.
  const catalogue_reader& reader = reader_of(format);
  std::string unfit = unfit_option(format, options.columns != nullptr, options.hdu != 0);
  if (unfit.empty() && options.deredden && !reader.table) unfit = "--deredden applies to tables";
  if (unfit.empty() && options.id_column != nullptr && !reader.table)
    unfit = "--id-column applies to tables";
  if (!unfit.empty() && (!file.head().empty() || parquet_file)) {
    outcome.status = catalogue_status::option_unfit;
    outcome.reason = unfit + ", and this catalogue is " + reader.description;
    return;
  }
  outcome.unit = reader.unit;
  if (progress.units != nullptr) progress.units(progress.context, reader.units);
  outcome.mode_by_default = !options.on_bad_line;
  part.table = reader.table;
  part.on_bad_line = options.on_bad_line.value_or(default_on_bad_line(reader.table));
  selection chosen(max_error, part.on_bad_line, part.rows, part.counts, outcome);
  if (options.ids != nullptr) chosen.keep_ids();
  table_request request;
  request.columns = options.columns;
  request.id_column = options.id_column;
  request.hdu = options.hdu;
  request.header_only = options.header_only;
  request.named_photometry = options.named_photometry;
  request.nanomaggies_as = options.nanomaggies_as;
  request.deredden = options.deredden;
  request.extinction = options.extinction;
  // The columns are told once, by the part that reads the header first.
  if (options.columns_chosen && begin == 0) request.chosen_by_convention = options.columns_chosen;
  fill_hook hook{&progress, &file};
  reader_input input{file.text(),
                     buffer,
                     part_buffer_size,
                     progress.report != nullptr ? &fill_hook::filled : nullptr,
                     &hook,
                     begin,
                     end,
                     parquet_file ? fd : -1,
                     options.threads,
                     options.parts_at_once,
                     options.format == catalogue_format::automatic};
  const table_result read = reader.read(input, request, chosen);
  switch (read.status) {
    case table_result::read:
      break;
    case table_result::failed:
      part.reason_at = read.reason_at;
      return fail_part(part, read.reason.c_str());
    case table_result::columns_unknown:
      outcome.status = catalogue_status::columns_unknown;
      outcome.reason = read.reason;
      return;
  }
  part.take_ends(chosen);
  part.first = read.first;
  part.last = read.last;
  part.units = read.units;
  outcome.empty = outcome.status == catalogue_status::read && file.head().empty() && !parquet_file;
  // A compressed stream is checked only as it is decompressed, so garbage
  // from a corrupt one can end the reading, or be refused as binary data,
  // before its check fails: then the rest of the stream is decompressed all
  // the same, and a stream that fails there fails for its own reason.
  // A reading that ends before the text may (a FITS file's table), the same.
  const bool stopped =
      outcome.stopped_early || outcome.status == catalogue_status::bad_line || !reader.reads_to_end;
  // A check of the header leaves the rest unread.
  if (!parquet_file && (stopped || file.found_binary()) && end == no_end && !options.header_only &&
      !file.rest_decompresses())
    return fail_part(part, file.text().failure());
  if (const char* notice = file.text().notice()) outcome.notice = notice;
}

}  // namespace

void read_part(int fd, float max_error, const reading_options& options, std::uint64_t begin,
               std::uint64_t end, char* buffer, const part_progress& progress, part_result& part) {
  // Memory that cannot be had fails the reading as an unreadable file does;
  // what the reading took is given back as it unwinds.
  try {
    read_selected(fd, max_error, options, begin, end, buffer, progress, part);
  } catch (const std::bad_alloc&) {
    fail_part(part, std::strerror(ENOMEM));
  }
}

catalogue_outcome read_catalogue(int fd, float max_error, colour_tables& tables,
                                 catalogue_counts& counts, const reading_options& options) {
  // The size, when the catalogue is a regular file, lets progress show a percentage.
  struct stat info;
  const bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  catalogue_outcome outcome;
  try {
    part_result part(tables.rows);
    progress shown(part.counts.read, part.counts.selected,
                   sized ? static_cast<std::int64_t>(info.st_size) : -1, options.terminal);
    const part_progress hook{
        [](void* context, std::uint64_t file_bytes, std::uint64_t text) {
          static_cast<progress*>(context)->update(file_bytes, text);
        },
        &shown,
        [](void* context, const char* units) { static_cast<progress*>(context)->count_in(units); }};
    reading_options told = options;
    if (options.columns_chosen)
      told.columns_chosen = [&](const std::string& columns) {
        shown.erase();  // the message gets a line of its own
        options.columns_chosen(columns);
      };
    read_part(fd, max_error, told, 0, no_end, read_buffer(), hook, part);
    const std::vector<std::string> one(1);
    joined_selection joined(tables, counts, outcome, options.ids, one);
    joined.join(part, 0, 0);
    joined.finish();
  } catch (const std::bad_alloc&) {
    outcome = {};
    outcome.status = catalogue_status::read_failed;
    outcome.reason = std::strerror(ENOMEM);
  }
  return outcome;
}

}  // namespace hueprep
