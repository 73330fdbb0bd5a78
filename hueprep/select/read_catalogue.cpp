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
#include "hueprep/progress/progress.h"
#include "hueprep/select/colours.h"
#include "hueprep/select/selection.h"
#include "hueprep/source/catalogue_text.h"

namespace hueprep {
namespace {

catalogue_outcome read_failure(const char* reason) {
  catalogue_outcome o;
  o.status = catalogue_status::read_failed;
  o.reason = reason;  // a copy: the source that wrote it goes first
  return o;
}

// The reading buffer. The kernel copies the whole catalogue into it, which
// goes faster into a huge page than into 4 KB pages. One reading at a time.
constexpr std::size_t read_buffer_size = 256 * 1024;
char* read_buffer() {
  alignas(huge_page) static char buffer[read_buffer_size];
  static const int advised = ::madvise(buffer, sizeof buffer, MADV_HUGEPAGE);
  static_cast<void>(advised);
  return buffer;
}

// Keeps the progress line up to date as the line reader fills its buffer.
struct progress_hook {
  progress* shown;
  const catalogue_text* file;
  static void filled(void* context, std::uint64_t text_bytes) {
    const auto* hook = static_cast<const progress_hook*>(context);
    hook->shown->update(hook->file->file_bytes(), text_bytes);
  }
};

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

catalogue_outcome read_selected(int fd, float max_error, colour_tables& tables,
                                catalogue_counts& counts, const reading_options& options) {
  counts = {};
  // Binary data passes only when the file may be read as a FITS table.
  const bool fits_read =
      options.format == catalogue_format::automatic || options.format == catalogue_format::fits;
  catalogue_text file(fd);
  if (!file.open()) return read_failure(file.failure());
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
  if (fits_read && options.named_fits)
    loading_cfitsio.start(load_cfitsio);  // without a thread, it loads when needed
  if (!file.take_head(fits::as_binary(fits_read))) {
    // Binary data from a broken compressed stream fails for the stream's reason.
    if (file.found_binary()) file.rest_decompresses();
    return read_failure(file.text().failure());
  }
  catalogue_format format = options.format;
  const char* undetected;
  if (format == catalogue_format::automatic &&
      !detect_format(file, options.columns, format, undetected))
    return read_failure(undetected);
  // An empty catalogue is of no format an option could be wrong for.
  if (const std::string unfit = unfit_option(format, options.columns != nullptr, options.hdu != 0);
      !unfit.empty() && !file.head().empty()) {
    catalogue_outcome o;
    o.status = catalogue_status::option_unfit;
    o.reason = unfit + ", and this catalogue is " + reader_of(format).description;
    return o;
  }
  const catalogue_reader& reader = reader_of(format);
  if (options.id_column != nullptr && !reader.table)
    return read_failure("--id-column names a table's column; this catalogue is no table");
  // The size, when the catalogue is a regular file, lets progress show a percentage.
  struct stat info;
  const bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  progress shown(counts.read, counts.selected, sized ? static_cast<std::int64_t>(info.st_size) : -1,
                 options.terminal, reader.units);
  progress_hook hook{&shown, &file};
  catalogue_outcome outcome;
  outcome.unit = reader.unit;
  outcome.mode_by_default = !options.on_bad_line;
  const bad_line_mode on_bad_line = options.on_bad_line.value_or(default_on_bad_line(reader.table));
  selection chosen(max_error, on_bad_line, tables, counts, outcome);
  chosen.write_ids(options.ids);
  table_request request;
  request.columns = options.columns;
  request.id_column = options.id_column;
  request.hdu = options.hdu;
  if (options.columns_chosen)
    request.chosen_by_convention = [&](const std::string& columns) {
      shown.erase();  // the message gets a line of its own
      options.columns_chosen(columns);
    };
  reader_input input{file.text(), read_buffer(), read_buffer_size, &progress_hook::filled, &hook};
  const table_result read = reader.read(input, request, chosen);
  switch (read.status) {
    case table_result::read:
      break;
    case table_result::failed:
      return read_failure(read.reason.c_str());
    case table_result::columns_unknown:
      outcome.status = catalogue_status::columns_unknown;
      outcome.reason = read.reason;
      return outcome;
  }
  chosen.finish();
  outcome.empty = outcome.status == catalogue_status::read && file.head().empty();
  // A compressed stream is checked only as it is decompressed, so garbage
  // from a corrupt one can end the reading, or be refused as binary data,
  // before its check fails: then the rest of the stream is decompressed all
  // the same, and a stream that fails there fails for its own reason.
  // A reading that ends before the text may (a FITS file's table), the same.
  const bool stopped =
      outcome.stopped_early || outcome.status == catalogue_status::bad_line || !reader.reads_to_end;
  if ((stopped || file.found_binary()) && !file.rest_decompresses())
    return read_failure(file.text().failure());
  if (const char* notice = file.text().notice()) outcome.notice = notice;
  return outcome;
}

}  // namespace

catalogue_outcome read_catalogue(int fd, float max_error, colour_tables& tables,
                                 catalogue_counts& counts, const reading_options& options) {
  // Memory that cannot be had fails the reading as an unreadable file does;
  // what the reading took is given back as it unwinds.
  try {
    return read_selected(fd, max_error, tables, counts, options);
  } catch (const std::bad_alloc&) {
    return read_failure(std::strerror(ENOMEM));
  }
}

}  // namespace hueprep
