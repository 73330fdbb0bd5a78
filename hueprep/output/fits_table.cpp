#include "hueprep/output/fits_table.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "hueprep/base/write_all.h"
#include "hueprep/formats/fits/cfitsio.h"
#include "hueprep/select/colours.h"

namespace hueprep {
namespace {

using fits::cfitsio_writers;

// Rows packed at a time as FITS has them, and written: no copy of the
// whole table is made.
constexpr std::int64_t rows_at_once = 4096;

// A FITS file is made of blocks of this many bytes.
constexpr std::size_t fits_block = 2880;

// The memory file of the header grows by this much at a time: the primary
// header and the table's, a few blocks.
constexpr std::size_t header_step = fits_block * 4;

struct free_buffer {
  void operator()(void* p) const { std::free(p); }
};

// The text of row k in a text column (the catalogue or the identifier).
std::string_view text_of(const selection_table& table, column_value value, std::int64_t k) {
  if (value == column_value::id) return table.places->id(k);
  return (*table.catalogues)[table.places->catalogue(k)];
}

// FITS numbers are big-endian.
template <class T>
char* put_big_endian(char* out, T value) {
  if constexpr (sizeof(T) == 4) {
    const std::uint32_t bits = __builtin_bswap32(std::bit_cast<std::uint32_t>(value));
    std::memcpy(out, &bits, 4);
  } else {
    const std::uint64_t bits = __builtin_bswap64(std::bit_cast<std::uint64_t>(value));
    std::memcpy(out, &bits, 8);
  }
  return out + sizeof(T);
}

// The table's rows [from, to) as the bytes of a binary table's rows, at
// `out` (`row_size` bytes a row): text padded with NULs, as FITS ends a
// shorter string (CFITSIO's own padding, blanks, would read back as part
// of the value).
void pack_rows(const selection_table& table, const std::vector<output_column>& columns,
               const std::vector<std::size_t>& widths, std::int64_t from, std::int64_t to,
               char* out) {
  double offset[4];
  for (int j = 0; j < 4; ++j) offset[j] = colour_offset(j);
  for (std::int64_t k = from; k < to; ++k) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const output_column& column = columns[c];
      switch (column.value) {
        case column_value::catalogue:
        case column_value::id: {
          const std::string_view text = text_of(table, column.value, k);
          std::memcpy(out, text.data(), text.size());
          std::memset(out + text.size(), 0, widths[c] - text.size());
          out += widths[c];
          break;
        }
        case column_value::number:
          out = put_big_endian(out, table.places->number(k));
          break;
        case column_value::colour:
          out = put_big_endian(out, true_colour(*table.tables, k, column.index, table.avg, offset));
          break;
        case column_value::error:
          out = put_big_endian(out, table_error(table, k, column.index));
          break;
        case column_value::projection:
          out = put_big_endian(out, table_projection(table, k, column.index));
          break;
      }
    }
  }
}

// Sets NAXIS2, the table's row count, to `rows` among the header cards in
// [first, last): its value right-justified in columns 11 to 30 of its
// 80-column card, the fixed format the standard gives integers. False when
// the header holds no such card.
bool set_row_count(char* first, char* last, std::int64_t rows) {
  constexpr std::size_t card = 80;
  constexpr std::string_view keyword = "NAXIS2  = ";
  for (char* c = first; static_cast<std::size_t>(last - c) >= card; c += card) {
    if (std::string_view(c, keyword.size()) != keyword) continue;
    char value[21];
    std::snprintf(value, sizeof value, "%20lld", static_cast<long long>(rows));
    std::memcpy(c + keyword.size(), value, 20);
    return true;
  }
  return false;
}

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
  // Each column's form and width, and the row's size.
  std::vector<std::string> forms;
  std::vector<std::size_t> widths;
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

  // CFITSIO makes the header, for a table of no rows; the rows go to the
  // file from here, a bufferful at a time. Built whole in CFITSIO's memory
  // file, a table of millions of rows took a copy of itself in memory,
  // grown step by step, each step copied and cleared.
  void* memory = nullptr;
  std::size_t size = 0;
  fitsfile* file = nullptr;
  int status = 0;
  fitsio->create_memfile(&file, &memory, &size, header_step, std::realloc, &status);
  LONGLONG header_start = 0, data_start = 0, data_end = 0;
  fitsio->create_table(file, BINARY_TBL, 0, static_cast<int>(columns.size()), names.data(),
                       form_texts.data(), units.data(), "SELECTION", &status);
  fitsio->hdu_address(file, &header_start, &data_start, &data_end, &status);
  if (file != nullptr) {
    int closing = 0;
    fitsio->close_file(file, &closing);
    if (status == 0) status = closing;
  }
  const std::unique_ptr<void, free_buffer> owned(memory);
  char* const header = static_cast<char*>(memory);
  const auto header_size = static_cast<std::size_t>(data_start);
  if (status != 0) {
    char text[FLEN_STATUS] = "";
    fitsio->get_errstatus(status, text);
    why = std::string("cannot write the FITS table: ") + text;
    return false;
  }
  if (header_size > size ||
      !set_row_count(header + header_start, header + header_size, table.rows)) {
    why = "cannot write the FITS table: CFITSIO made no NAXIS2 card";
    return false;
  }
  if (!write_all(fd, header, header_size)) {
    why = std::strerror(errno);
    return false;
  }
  std::vector<char> rows(row_size * static_cast<std::size_t>(std::min(table.rows, rows_at_once)));
  for (std::int64_t from = 0; from < table.rows; from += rows_at_once) {
    const std::int64_t to = std::min(table.rows, from + rows_at_once);
    pack_rows(table, columns, widths, from, to, rows.data());
    if (!write_all(fd, rows.data(), row_size * static_cast<std::size_t>(to - from))) {
      why = std::strerror(errno);
      return false;
    }
  }
  // The data end on a whole block, filled with zeros.
  const std::size_t data = row_size * static_cast<std::size_t>(table.rows);
  const char zeros[fits_block] = {};
  if (data % fits_block != 0 && !write_all(fd, zeros, fits_block - data % fits_block)) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace hueprep
