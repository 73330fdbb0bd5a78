#include "hueprep/formats/fits/fits_reader.h"

#include <fitsio.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hueprep/formats/errors_first.h"
#include "hueprep/formats/fits/cfitsio.h"
#include "hueprep/formats/fits/fits_signature.h"
#include "hueprep/formats/fits/header.h"
#include "hueprep/formats/table_values.h"

namespace hueprep::fits {
namespace {

// A column of a binary table: where it lies in a row, and how to read it.
struct column {
  table_column named;
  int type = 0;                   // CFITSIO's data code: TBYTE, TSHORT, TLONG, ...
  std::uint64_t offset = 0;       // its first byte in the row
  std::uint64_t element = 0;      // the bytes of one element
  std::uint64_t width = 0;        // the bytes of the whole column
  double scale = 1, zero = 0;     // TSCALn, TZEROn
  std::optional<long long> null;  // TNULLn
  std::string unreadable;         // the one of those three written but no number, if any
};

// The bytes of one element of each type (a bit column counts as a whole).
std::uint64_t element_size(int type) {
  switch (type) {
    case TBYTE:
    case TSBYTE:
    case TLOGICAL:
    case TSTRING:
      return 1;
    case TSHORT:
      return 2;
    case TLONG:
    case TFLOAT:
      return 4;
    case TLONGLONG:
    case TDOUBLE:
    case TCOMPLEX:
      return 8;
    case TDBLCOMPLEX:
      return 16;
    default:
      return 0;
  }
}

// The columns of a binary table's header: false, with `why`, when they are
// not those of a binary table.
bool table_columns(const header& h, std::vector<column>& columns, std::string& why) {
  const auto fields = h.integer("TFIELDS");
  const auto width = h.integer("NAXIS1");
  const auto rows = h.integer("NAXIS2");
  if (!fields || *fields < 0 || *fields > 999 || !width || *width < 0 || !rows || *rows < 0) {
    why = "a binary table without TFIELDS, NAXIS1 or NAXIS2";
    return false;
  }
  std::uint64_t offset = 0;
  columns.clear();
  for (long n = 1; n <= *fields; ++n) {
    column c;
    c.named.name = h.text(header::indexed("TTYPE", n)).value_or("");
    std::string form = h.text(header::indexed("TFORM", n)).value_or("");
    int status = 0;
    LONGLONG repeat = 0;
    long element_width = 0;
    // Loaded already: the header was read through it.
    const char* unloaded = nullptr;
    const cfitsio_routines* fitsio = cfitsio(unloaded);
    if (fitsio == nullptr) {
      why = unloaded;
      return false;
    }
    fitsio->binary_tform(form.data(), &c.type, &repeat, &element_width, &status);
    if (status != 0 || repeat < 0) {
      fitsio->clear_errmsg();
      why = "a binary table column of unknown form '" + form + "'";
      return false;
    }
    std::uint64_t bytes;
    if (c.type < 0) {
      bytes = form.find('Q') != std::string::npos ? 16 : 8;  // a descriptor into the heap
    } else if (c.type == TBIT) {
      bytes = (static_cast<std::uint64_t>(repeat) + 7) / 8;
    } else {
      c.element = element_size(c.type);
      if (__builtin_mul_overflow(c.element, static_cast<std::uint64_t>(repeat), &bytes))
        bytes = UINT64_MAX;
    }
    c.named.repeat = c.type < 0 || c.type == TSTRING ? 1 : static_cast<long>(repeat);
    auto numbers = [](int type) {
      return type == TBYTE || type == TSBYTE || type == TSHORT || type == TLONG ||
             type == TLONGLONG || type == TFLOAT || type == TDOUBLE;
    };
    c.named.numeric = numbers(c.type);
    c.named.varying = c.type < 0 && numbers(-c.type);  // a P or Q column of numbers
    // A column past the row's end is no column of it, however its size
    // was counted (2^61 D columns are 2^64 bytes, 0 in 64 bits).
    if (bytes > static_cast<std::uint64_t>(*width) - offset) {
      why = "a binary table whose columns do not fill its rows (NAXIS1)";
      return false;
    }
    c.offset = offset;
    c.width = bytes;
    offset += bytes;
    const std::string scale = header::indexed("TSCAL", n), zero = header::indexed("TZERO", n),
                      null = header::indexed("TNULL", n);
    c.scale = h.real(scale).value_or(1.0);
    c.zero = h.real(zero).value_or(0.0);
    c.null = h.integer(null);
    // The reading scales numbers and honours the TNULLn of integers: only
    // there does a keyword that cannot be read matter.
    const bool integers = c.named.numeric && c.type != TFLOAT && c.type != TDOUBLE;
    if (c.named.numeric && h.has(scale) && !h.real(scale))
      c.unreadable = scale;
    else if (c.named.numeric && h.has(zero) && !h.real(zero))
      c.unreadable = zero;
    else if (integers && h.has(null) && !c.null)
      c.unreadable = null;
    columns.push_back(c);
  }
  if (offset != static_cast<std::uint64_t>(*width)) {
    why = "a binary table whose columns do not fill its rows (NAXIS1)";
    return false;
  }
  return true;
}

// FITS numbers are big-endian; x86-64 is little-endian.
template <class T>
T big_endian(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (sizeof v == 2) return static_cast<T>(__builtin_bswap16(v));
  if constexpr (sizeof v == 4) return __builtin_bswap32(v);
  if constexpr (sizeof v == 8) return __builtin_bswap64(v);
  return v;
}

// An integer field's value, before scaling.
long long raw_integer(const column& c, const char* p) {
  switch (c.type) {
    case TBYTE:
      return static_cast<unsigned char>(*p);
    case TSBYTE:
      return static_cast<signed char>(*p);
    case TSHORT:
      return static_cast<std::int16_t>(big_endian<std::uint16_t>(p));
    case TLONG:
      return static_cast<std::int32_t>(big_endian<std::uint32_t>(p));
    default:
      return static_cast<std::int64_t>(big_endian<std::uint64_t>(p));
  }
}

// One value in double, as a flux is read: E and D values as they are,
// integers and scaled values rounded once; false when it is missing.
bool decode_double(const column& c, const char* p, double& value) {
  const bool scaled = c.scale != 1.0 || c.zero != 0.0;
  // E and D values as they are, the common case, without the extended
  // arithmetic scaling needs.
  if (!scaled && (c.type == TFLOAT || c.type == TDOUBLE)) {
    value = c.type == TFLOAT ? std::bit_cast<float>(big_endian<std::uint32_t>(p))
                             : std::bit_cast<double>(big_endian<std::uint64_t>(p));
    return !std::isnan(value);
  }
  long double x;
  if (c.type == TFLOAT) {
    x = std::bit_cast<float>(big_endian<std::uint32_t>(p));
  } else if (c.type == TDOUBLE) {
    x = std::bit_cast<double>(big_endian<std::uint64_t>(p));
  } else {
    const long long raw = raw_integer(c, p);
    if (c.null && raw == *c.null) return false;
    x = static_cast<long double>(raw);
  }
  if (scaled) x = x * static_cast<long double>(c.scale) + static_cast<long double>(c.zero);
  value = static_cast<double>(x);
  return !std::isnan(value);
}

// One value: the field at `p` as its column says; false when it is missing.
bool decode(const column& c, const char* p, float& value) {
  const bool scaled = c.scale != 1.0 || c.zero != 0.0;
  long double x;
  switch (c.type) {
    case TFLOAT: {
      const float f = std::bit_cast<float>(big_endian<std::uint32_t>(p));
      if (std::isnan(f)) return false;
      if (!scaled) {
        value = f;  // bit for bit
        return true;
      }
      x = f;
      break;
    }
    case TDOUBLE: {
      const double d = std::bit_cast<double>(big_endian<std::uint64_t>(p));
      if (std::isnan(d)) return false;
      x = d;
      break;
    }
    default: {
      const long long raw = raw_integer(c, p);
      if (c.null && raw == *c.null) return false;
      x = static_cast<long double>(raw);  // exact: a 64-bit significand
      break;
    }
  }
  if (scaled) x = x * static_cast<long double>(c.scale) + static_cast<long double>(c.zero);
  value = static_cast<float>(x);  // the one rounding to single
  return !std::isnan(value);
}

// An identifier's text: a string column's, up to its first NUL (the bytes
// after one are undefined) and its trailing blanks off; a number's in
// decimal, scaled as its column says (an unsigned 64-bit integer, stored
// with TZERO 2^63, in full; a real to its last digit); none for a missing
// one, a NaN or an integer equal to TNULLn, as a missing value is no
// magnitude; none of a column that holds no text and no number (a
// logical, bits, a complex, a descriptor into the heap). Numbers are
// written into `buffer`.
std::string_view identifier(const column& c, const char* p, char (&buffer)[64]) {
  if (c.type == TSTRING) {
    std::string_view text(p, c.width);
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
  }
  if (!c.named.numeric) return {};
  const bool scaled = c.scale != 1.0 || c.zero != 0.0;
  int n;
  switch (c.type) {
    case TFLOAT:
    case TDOUBLE: {
      const double d = c.type == TFLOAT ? std::bit_cast<float>(big_endian<std::uint32_t>(p))
                                        : std::bit_cast<double>(big_endian<std::uint64_t>(p));
      if (std::isnan(d)) return {};
      if (scaled)
        n = std::snprintf(buffer, sizeof buffer, "%.17Lg",
                          static_cast<long double>(d) * c.scale + c.zero);
      else if (c.type == TFLOAT)
        n = std::snprintf(buffer, sizeof buffer, "%.9g", d);
      else
        n = std::snprintf(buffer, sizeof buffer, "%.17g", d);
      break;
    }
    default: {
      const long long raw = raw_integer(c, p);
      if (c.null && raw == *c.null) return {};
      if (!scaled)
        n = std::snprintf(buffer, sizeof buffer, "%lld", raw);
      else if (c.type == TLONGLONG && c.scale == 1.0 && c.zero == 9223372036854775808.0)
        n = std::snprintf(buffer, sizeof buffer, "%llu",
                          static_cast<unsigned long long>(raw) ^ (1ULL << 63));
      else
        n = std::snprintf(buffer, sizeof buffer, "%.17Lg",
                          static_cast<long double>(raw) * c.scale + c.zero);
      break;
    }
  }
  return {buffer, static_cast<std::size_t>(std::clamp(n, 0, 63))};
}

class fits_walker {
 public:
  fits_walker(fits_stream& in, const table_request& request, record_sink& sink, std::uint64_t begin,
              std::uint64_t end)
      : in_(in),
        request_(request),
        hdu_(request.hdu),
        id_column_(request.id_column),
        chosen_by_convention_(request.chosen_by_convention),
        header_only_(request.header_only),
        sink_(sink),
        begin_(begin),
        end_(end) {}

  table_result read() {
    // A file read as FITS by name (--format=fits) that is none is told by
    // its first card, not by where its header would end.
    const char* first = in_.peek(magic.size());
    if (first == nullptr && in_.failed()) return failed(in_.failure());
    if (first == nullptr || std::string_view(first, magic.size()) != magic)
      return failed("not a FITS file: its first card is not SIMPLE");
    header primary;
    std::string why;
    if (!primary.read(in_, why)) return failed(why);
    if (!skip_data(primary, 0, why)) return failed(why);
    for (int number = 1;; ++number) {
      header h;
      const std::uint64_t before = in_.position();
      if (!h.read(in_, why)) {
        if (in_.position() == before && !in_.failed()) break;  // no more extensions
        return failed(why + " (HDU " + std::to_string(number) + ")");
      }
      const bool table = h.text("XTENSION") == "BINTABLE";
      if (hdu_ != 0 && number != hdu_) {
        if (!skip_data(h, number, why)) return failed(why);
        continue;
      }
      if (!table) {
        if (hdu_ != 0)
          return failed("HDU " + std::to_string(number) + " of the FITS file is no binary table");
        if (!skip_data(h, number, why)) return failed(why);
        continue;
      }
      ++tables_;
      std::vector<column> columns;
      if (!table_columns(h, columns, why))
        return failed(why + " (HDU " + std::to_string(number) + ")");
      std::vector<table_column> named;
      for (const column& c : columns) named.push_back(c.named);
      chosen_columns chosen;
      const column_choice choice = choose_table_columns(named, request_, chosen);
      if (choice == column_choice::chosen) {
        // A part past the first leaves it to the first to tell.
        if (chosen_by_a_convention(request_) && chosen_by_convention_ && begin_ == 0)
          chosen_by_convention_(chosen_list(chosen) + " of HDU " + std::to_string(number));
        int id = -1;
        if (sink_.wants_ids()) {
          id = choose_id_column(named, id_column_, why);
          if (id == -2) return failed(why);
          if (id >= 0) sink_.identifier_found();
        }
        // A scaling or a null that cannot be read would have the values
        // read unscaled, or their nulls taken for values.
        for (const int position : read_columns(chosen, id)) {
          const column& c = columns[static_cast<std::size_t>(position)];
          if (!c.unreadable.empty())
            return failed("column " + c.named.name + " has a " + c.unreadable + " that is no " +
                          (c.unreadable.starts_with("TNULL") ? "integer" : "number") + " (HDU " +
                          std::to_string(number) + ")");
        }
        if (header_only_) return {};
        return read_rows(h, number, columns, chosen, id);
      }
      // The columns are there, but which of two of one name to read is not
      // told: another extension's would be a guess too.
      if (choice == column_choice::ambiguous)
        return failed(chosen.message + " (HDU " + std::to_string(number) + ")");
      if (!first_miss_) first_miss_ = std::pair{choice, chosen.message};
      if (hdu_ != 0) break;
      if (!skip_data(h, number, why)) return failed(why);
    }
    if (first_miss_) {
      const auto& [choice, message] = *first_miss_;
      return {
          choice == column_choice::absent ? table_result::failed : table_result::columns_unknown,
          message};
    }
    if (hdu_ != 0) return failed("the FITS file has no HDU " + std::to_string(hdu_));
    return failed(tables_ == 0 ? "no binary table in the FITS file" : "no table to read");
  }

 private:
  static table_result failed(std::string why) { return {table_result::failed, std::move(why)}; }

  bool skip_data(const header& h, int number, std::string& why) {
    const auto size = h.data_size();
    if (!size) {
      why = "a FITS header whose data size cannot be told (HDU " + std::to_string(number) + ")";
      return false;
    }
    // Every part reads the headers from the file's start: one past the
    // first seeks past the data of the HDUs before its table (images,
    // other tables), which every part would read again otherwise. The
    // data's last byte is read, so that a file that ends inside it fails
    // every part alike.
    if (*size > 0 && (!in_.skip(*size - 1, begin_ > 0) || in_.take(1) == nullptr)) {
      why = in_.failed() ? in_.failure()
                         : "the FITS file ends inside the data of HDU " + std::to_string(number);
      return false;
    }
    return true;
  }

  // The positions of the columns a row is read from: the ten, the
  // extinction's when it is taken off, the identifier's (`id`, or -1).
  static std::vector<int> read_columns(const chosen_columns& chosen, int id) {
    std::vector<int> positions(chosen.position, chosen.position + 10);
    for (const int position : chosen.extinction_position)
      if (position >= 0) positions.push_back(position);
    if (id >= 0) positions.push_back(id);
    return positions;
  }

  // The first of `rows` rows of `width` bytes, from offset `data`, that
  // starts at `offset` or past it (from 0; `rows` when none does).
  static long long first_row_from(std::uint64_t offset, std::uint64_t data, std::uint64_t width,
                                  long long rows) {
    const std::uint64_t count = static_cast<std::uint64_t>(std::max(rows, 0LL));
    if (offset <= data) return 0;
    if (width == 0) return static_cast<long long>(count);
    return static_cast<long long>(std::min(count, (offset - data - 1) / width + 1));
  }

  table_result read_rows(const header& h, int number, const std::vector<column>& columns,
                         const chosen_columns& chosen, int id) {
    // The ten fields, the extinction's (places 10 to 14) when it is taken
    // off, and the identifier's (place 15) when one is written, in the
    // order they lie in a row.
    struct field {
      const column* of;
      std::uint64_t offset;
      std::uint64_t size;
      int place;  // in the record
    };
    constexpr int id_place = 15;
    field fields[16];
    int count = 0;
    const auto add_field = [&](int position, int element, int place) {
      const column& c = columns[static_cast<std::size_t>(position)];
      fields[count++] = {&c,
                         c.offset + c.element * static_cast<std::uint64_t>(std::max(element, 0)),
                         c.element, place};
    };
    for (int k = 0; k < 10; ++k)
      add_field(chosen.position[k], chosen.columns[static_cast<std::size_t>(k)].element, k);
    if (id >= 0) {
      const column& c = columns[static_cast<std::size_t>(id)];
      fields[count++] = {&c, c.offset, c.type == TSTRING ? c.width : c.element, id_place};
    }
    const value_plan plan = plan_values(chosen, request_);
    if (plan.deredden)
      for (int b = 0; b < 5; ++b)
        add_field(chosen.extinction_position[b],
                  chosen.extinction[static_cast<std::size_t>(b)].element, extinction_place(b));
    // Sixteen at most: an insertion sort.
    for (int k = 1; k < count; ++k)
      for (int m = k; m > 0 && fields[m].offset < fields[m - 1].offset; --m)
        std::swap(fields[m], fields[m - 1]);
    const field* by_place[16] = {};
    // A converted row's values, decoded into raw by place: false when one
    // is missing.
    raw_values raw;
    const bool fluxes = plan.values != column_values::magnitudes;
    const auto decode_raw = [&](const field& f, const char* p) {
      if (f.place < 10)
        return fluxes ? decode_double(*f.of, p, raw.flux[f.place])
                      : decode(*f.of, p, raw.magnitude[f.place]);
      return decode(*f.of, p, raw.extinction[f.place - extinction_place(0)]);
    };
    for (int k = 0; k < count; ++k) by_place[fields[k].place] = &fields[k];
    char id_text[64];
    std::string id_copy;  // a wide row's identifier, taken before the row moves on
    const std::uint64_t width = static_cast<std::uint64_t>(h.integer("NAXIS1").value_or(0));
    const long long rows = h.integer("NAXIS2").value_or(0);
    // A row that fits the buffer is taken whole; a wider one, a column at a
    // time, the bytes between skipped.
    const bool whole_rows = width <= in_.capacity() / 2;
    // The rows of the part, those that start in [begin_, end_): numbered
    // for the sink from 1 at the first, named in messages by the file's
    // own numbers.
    const std::uint64_t data = in_.position();
    const long long first = first_row_from(begin_, data, width, rows);
    const long long last = std::max(first, first_row_from(end_, data, width, rows));
    const auto offset_of = [&](long long row) {
      return data + static_cast<std::uint64_t>(row) * width;
    };
    if (first == last) return {table_result::read, {}, offset_of(first), offset_of(first), 0};
    if (!in_.skip(static_cast<std::uint64_t>(first) * width, true))
      return cut_short(number, first + 1);
    for (long long row = first + 1; row <= last; ++row) {
      const std::int64_t numbered = row - first;
      float record[10];
      bool missing = false;
      if (whole_rows) {
        const char* p = in_.take(width);
        if (p == nullptr) return cut_short(number, row);
        if (id >= 0)
          sink_.at(numbered,
                   identifier(*by_place[id_place]->of, p + by_place[id_place]->offset, id_text));
        else if (sink_.wants_ids())
          sink_.at(numbered, {});
        if (!plan.as_read()) {
          // Each value decoded as it is asked for, errors first.
          const auto decode_place = [&](int place) {
            return decode_raw(*by_place[place], p + by_place[place]->offset);
          };
          read_converted_errors_first(plan, raw, sink_, record, decode_place);
          continue;
        }
        // The errors first: most objects are turned away on them, and their
        // magnitudes are never decoded.
        read_errors_first(sink_, record, [&](int k) {
          return decode(*by_place[k]->of, p + by_place[k]->offset, record[k]) &&
                 measured(k, record[k]);
        });
        continue;
      }
      std::uint64_t at = 0;
      for (int k = 0; k < count;) {
        // Fields that overlap -- an identifier that is one of the ten
        // columns, or the array that holds one -- are taken as one span.
        const std::uint64_t start = fields[k].offset;
        std::uint64_t stop = start + fields[k].size;
        int next = k + 1;
        for (; next < count && fields[next].offset < stop; ++next)
          stop = std::max(stop, fields[next].offset + fields[next].size);
        const char* span = nullptr;
        if (!in_.skip(start - at) || (span = in_.take(stop - start)) == nullptr)
          return cut_short(number, row);
        at = stop;
        for (; k < next; ++k) {
          const field& f = fields[k];
          const char* p = span + (f.offset - start);
          if (f.place == id_place)
            id_copy.assign(identifier(*f.of, p, id_text));
          else if (!plan.as_read())
            missing |= !decode_raw(f, p);
          else
            missing |= !decode(*f.of, p, record[f.place]) || !measured(f.place, record[f.place]);
        }
      }
      if (!in_.skip(width - at)) return cut_short(number, row);
      if (sink_.wants_ids()) sink_.at(numbered, id_copy);
      if (missing)
        sink_.count_only();
      else if (!plan.as_read())
        read_raw_values(plan, raw, sink_, record);
      else
        sink_.add(record);
    }
    return {table_result::read, {}, offset_of(first), offset_of(last), last - first};
  }

  table_result cut_short(int number, long long row) {
    return failed(in_.failed() ? std::string(in_.failure())
                               : "the FITS file ends in row " + std::to_string(row) + " of HDU " +
                                     std::to_string(number));
  }

  fits_stream& in_;
  const table_request& request_;
  int hdu_;
  const std::string* id_column_;
  const std::function<void(const std::string&)>& chosen_by_convention_;
  bool header_only_;
  record_sink& sink_;
  std::uint64_t begin_, end_;  // the part: the rows that start in [begin_, end_)
  int tables_ = 0;
  std::optional<std::pair<column_choice, std::string>> first_miss_;
};

}  // namespace

table_result read_fits(fits_stream& in, const table_request& request, record_sink& sink,
                       std::uint64_t begin, std::uint64_t end) {
  return fits_walker(in, request, sink, begin, end).read();
}

namespace {

recognition recognise(const catalogue_head& head, const ten_columns*) {
  return head.bytes.starts_with(magic) ? recognition::yes : recognition::no;
}

table_result read(reader_input& in, const table_request& request, record_sink& sink) {
  fits_stream blocks(in.text, in.buffer, in.capacity, in.on_fill, in.context);
  return read_fits(blocks, request, sink, in.begin, in.end);
}

}  // namespace

const catalogue_reader fits_catalogue{
    catalogue_format::fits, "fits", "a FITS file", true, false, "row", "rows", &recognise, &read};

}  // namespace hueprep::fits
