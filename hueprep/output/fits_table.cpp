#include "hueprep/output/fits_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "hueprep/base/write_all.h"
#include "hueprep/formats/fits/cfitsio.h"
#include "hueprep/select/colours.h"

namespace hueprep {
namespace {

using fits::cfitsio_writers;

// Rows handed to CFITSIO at a time: the values of one column of them are
// gathered first, so that no copy of the whole table is made.
constexpr std::int64_t rows_at_once = 4096;

// The file CFITSIO builds in memory: a FITS file is made of 2880-byte
// blocks, and the buffer grows a block at a time.
constexpr std::size_t fits_block = 2880;

struct free_buffer {
  void operator()(void* p) const { std::free(p); }
};

// The text of row k in a text column (the catalogue or the identifier).
std::string_view text_of(const selection_table& table, column_value value, std::int64_t k) {
  if (value == column_value::id) return table.places->id(k);
  return (*table.catalogues)[table.places->catalogue(k)];
}

class fits_writer {
 public:
  fits_writer(const cfitsio_writers& fitsio, fitsfile* file, const selection_table& table)
      : fitsio_(fitsio), file_(file), table_(table) {}

  // Column `column` (from 1), described by `c`, its rows [from, to); a
  // text column `offset` bytes into the row and `width` wide.
  int write(int column, const output_column& c, std::size_t offset, std::size_t width,
            std::int64_t from, std::int64_t to, int& status) {
    const LONGLONG count = to - from;
    switch (c.kind) {
      case column_kind::text:
        // Padded with NULs, as FITS ends a shorter string, not with blanks
        // (CFITSIO's padding), which readers keep as part of the value.
        text_.resize(width);
        for (std::int64_t k = from; k < to && status == 0; ++k) {
          const std::string_view value = text_of(table_, c.value, k);
          std::fill(std::copy(value.begin(), value.end(), text_.begin()), text_.end(), '\0');
          fitsio_.write_bytes(file_, k + 1, static_cast<LONGLONG>(offset) + 1,
                              static_cast<LONGLONG>(width),
                              reinterpret_cast<unsigned char*>(text_.data()), &status);
        }
        return status;
      case column_kind::integer:
        integers_.clear();
        for (std::int64_t k = from; k < to; ++k) integers_.push_back(table_.places->number(k));
        return fitsio_.write_int64s(file_, column, from + 1, 1, count, integers_.data(), &status);
      case column_kind::single:
        singles_.clear();
        for (std::int64_t k = from; k < to; ++k)
          singles_.push_back(table_error(table_, k, c.index));
        return fitsio_.write_floats(file_, column, from + 1, 1, count, singles_.data(), &status);
      case column_kind::real:
        doubles_.clear();
        for (std::int64_t k = from; k < to; ++k)
          doubles_.push_back(c.value == column_value::projection
                                 ? table_projection(table_, k, c.index)
                                 : true_colour(*table_.tables, k, c.index, table_.avg, offset_));
        return fitsio_.write_doubles(file_, column, from + 1, 1, count, doubles_.data(), &status);
    }
    return status;
  }

 private:
  const cfitsio_writers& fitsio_;
  fitsfile* file_;
  const selection_table& table_;
  const double offset_[4] = {colour_offset(0), colour_offset(1), colour_offset(2),
                             colour_offset(3)};
  std::string text_;
  std::vector<LONGLONG> integers_;
  std::vector<float> singles_;
  std::vector<double> doubles_;
};

}  // namespace

bool load_fits_writing(const char*& why) { return fits::cfitsio_writing(why) != nullptr; }

bool write_fits_table(int fd, const selection_table& table, std::string& why) {
  const char* unloaded = nullptr;
  const cfitsio_writers* fitsio = fits::cfitsio_writing(unloaded);
  if (fitsio == nullptr) {
    why = unloaded;
    return false;
  }
  const std::vector<output_column> columns = table_columns(table);
  // Each column's form, width and place in the row.
  std::vector<std::string> forms;
  std::vector<std::size_t> widths, offsets;
  std::size_t row_size = 0;
  for (const output_column& c : columns) {
    std::size_t width = 8;
    switch (c.kind) {
      case column_kind::text:
        width = 1;
        for (std::int64_t k = 0; k < table.rows; ++k)
          width = std::max(width, text_of(table, c.value, k).size());
        forms.push_back(std::to_string(width) + "A");
        break;
      case column_kind::integer:
        forms.push_back("K");
        break;
      case column_kind::single:
        width = 4;
        forms.push_back("E");
        break;
      case column_kind::real:
        forms.push_back("D");
        break;
    }
    widths.push_back(width);
    offsets.push_back(row_size);
    row_size += width;
  }
  std::vector<char*> names, form_texts, units;
  char none[] = "";
  std::vector<std::string> unit_texts;
  unit_texts.reserve(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    names.push_back(const_cast<char*>(columns[c].name.c_str()));
    form_texts.push_back(forms[c].data());
    unit_texts.emplace_back(columns[c].unit != nullptr ? columns[c].unit : "");
    units.push_back(unit_texts.back().empty() ? none : unit_texts.back().data());
  }

  void* memory = nullptr;
  std::size_t size = 0;
  fitsfile* file = nullptr;
  int status = 0;
  fitsio->create_memfile(&file, &memory, &size, fits_block, std::realloc, &status);
  LONGLONG header_start = 0, data_start = 0, data_end = 0;
  fitsio->create_table(file, BINARY_TBL, table.rows, static_cast<int>(columns.size()), names.data(),
                       form_texts.data(), units.data(), "SELECTION", &status);
  fits_writer writer(*fitsio, file, table);
  for (std::int64_t from = 0; from < table.rows && status == 0; from += rows_at_once) {
    const std::int64_t to = std::min(table.rows, from + rows_at_once);
    for (std::size_t c = 0; c < columns.size() && status == 0; ++c)
      writer.write(static_cast<int>(c + 1), columns[c], offsets[c], widths[c], from, to, status);
  }
  fitsio->hdu_address(file, &header_start, &data_start, &data_end, &status);
  if (file != nullptr) {
    int closing = 0;
    fitsio->close_file(file, &closing);
    if (status == 0) status = closing;
  }
  const std::unique_ptr<void, free_buffer> owned(memory);
  if (status != 0) {
    char text[FLEN_STATUS] = "";
    fitsio->get_errstatus(status, text);
    why = std::string("cannot write the FITS table: ") + text;
    return false;
  }
  const std::size_t length = std::min(static_cast<std::size_t>(data_end), size);
  if (!write_all(fd, memory, length)) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace hueprep
