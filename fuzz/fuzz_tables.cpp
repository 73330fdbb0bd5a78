// The readers of tables on arbitrary bytes: no crash, bounded memory, and,
// for a CSV without quotes, the same counts as a plain reading that splits
// each line at its commas and reads each of the ten fields with read_reals.
// Each line of such a CSV is also split by the fast path and by
// split_fields, which must give the same fields, and the fast path's plain
// fields, told by every way this processor has, must be those
// read_plain_decimal takes (of at most 8 bytes, ending past the line's
// first 8), with its values.
// The first byte chooses: even, a CSV after a header row of the ten
// columns (of magnitudes, or one time in two of Rubin's fluxes in
// nanojanskys, against a plain reading of every field in double and the
// exact magnitudes of the fluxes); odd, a FITS file after a header of a
// binary table of ten E columns, whose rows come from the bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hueprep/formats/delimited/plain_split.h"
#include "hueprep/formats/delimited/split_fields.h"
#include "hueprep/formats/field_value.h"
#include "hueprep/formats/table_values.h"
#include "hueprep/numbers/byte_classes.h"
#include "hueprep/numbers/free_format.h"
#include "hueprep/numbers/plain_decimal.h"
#include "hueprep/select/colours.h"
#include "hueprep/select/read_catalogue.h"

namespace {

hueprep::colour_tables tables(hueprep::default_rows);

const char* const header_row =
    "psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,psfMag_i,psfMagErr_i,"
    "psfMag_z,psfMagErr_z\n";

std::string fits_card(const std::string& text) {
  std::string card = text;
  card.resize(80, ' ');
  return card;
}

// A FITS file: a primary header, a binary table of ten E columns and
// `rows` rows, then `data` (the rows, cut short or not).
std::string fits_file(long rows, const std::string& data) {
  std::string h = fits_card("SIMPLE  =                    T") +
                  fits_card("BITPIX  =                    8") +
                  fits_card("NAXIS   =                    0") + fits_card("END");
  h.resize(2880, ' ');
  std::string t =
      fits_card("XTENSION= 'BINTABLE'") + fits_card("BITPIX  =                    8") +
      fits_card("NAXIS   =                    2") + fits_card("NAXIS1  =                   40") +
      fits_card("NAXIS2  = " + std::to_string(rows)) + fits_card("PCOUNT  =                    0") +
      fits_card("GCOUNT  =                    1") + fits_card("TFIELDS =                   10");
  const char* names[] = {"psfMag_u",    "psfMagErr_u", "psfMag_g",    "psfMagErr_g", "psfMag_r",
                         "psfMagErr_r", "psfMag_i",    "psfMagErr_i", "psfMag_z",    "psfMagErr_z"};
  for (int k = 0; k < 10; ++k) {
    t += fits_card("TTYPE" + std::to_string(k + 1) + " = '" + names[k] + "'");
    t += fits_card("TFORM" + std::to_string(k + 1) + " = 'E'");
  }
  t += fits_card("END");
  t.resize((t.size() + 2879) / 2880 * 2880, ' ');
  return h + t + data;
}

const char* const flux_header_row =
    "u_psfFlux,u_psfFluxErr,g_psfFlux,g_psfFluxErr,r_psfFlux,r_psfFluxErr,i_psfFlux,"
    "i_psfFluxErr,z_psfFlux,z_psfFluxErr\n";

struct plain_result {
  std::int64_t read = 0, selected = 0;
  bool bad = false;
};

// A row's ten magnitude fields, each read by read_reals: false when one is
// no number; `missing` when one is empty, null or NaN, when a magnitude is
// infinite or a marker (-9999, -999), or when an error is negative.
bool plain_magnitudes(const std::vector<std::string>& fields, float record[10], bool& missing) {
  for (int k = 0; k < 10; ++k) {
    std::string f = fields[static_cast<std::size_t>(k)];
    const std::size_t first = f.find_first_not_of(" \t"), last = f.find_last_not_of(" \t");
    f = first == std::string::npos ? "" : f.substr(first, last - first + 1);
    std::string lower;
    for (const char c : f) lower += static_cast<char>(c | 0x20);
    if (f.empty() || lower == "null" || lower == "nan") {
      missing = true;
      continue;
    }
    if (f.find_first_of(" \t,/") != std::string::npos ||
        hueprep::numbers::read_reals(f.data(), f.data() + f.size(), &record[k], 1) !=
            hueprep::numbers::read_status::ok)
      return false;
    const float v = record[k];
    missing |=
        std::isnan(v) || (k % 2 == 0 ? std::isinf(v) || v == -9999.0f || v == -999.0f : v < 0);
  }
  return true;
}

// A row's ten fields as Rubin's fluxes in nanojanskys: every field read in
// double first, then the exact magnitudes of all ten; false when a field
// is no number, `missing` when one has no magnitude.
bool plain_fluxes(const std::vector<std::string>& fields, float record[10], bool& missing) {
  double flux[10];
  for (int k = 0; k < 10; ++k) {
    const auto status = hueprep::read_field_double(fields[static_cast<std::size_t>(k)], flux[k]);
    if (status == hueprep::value_status::bad) return false;
    missing |= status == hueprep::value_status::missing;
  }
  hueprep::value_plan plan;
  plan.values = hueprep::column_values::nanojansky;
  plan.scale = hueprep::numbers::flux_scale::nanojansky;
  for (int k = 0; k < 10 && !missing; ++k) missing = !hueprep::flux_value(plan, k, flux, record[k]);
  return true;
}

// The CSV's rows, each split at its commas; the reading stops at the first
// row that is not ten numbers (comment lines and blank rows at the end are
// no rows).
plain_result plain_csv(const std::string& rows, float max_error, bool fluxes) {
  const hueprep::error_limit limit(max_error);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < rows.size();) {
    std::size_t end = rows.find('\n', start);
    if (end == std::string::npos) end = rows.size();
    std::string line = rows.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] != '#') lines.push_back(line);
    start = end + 1;
  }
  while (!lines.empty() && lines.back().find_first_not_of(" \t\r") == std::string::npos)
    lines.pop_back();
  plain_result r;
  for (const std::string& line : lines) {
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
      const std::size_t comma = line.find(',', start);
      fields.push_back(
          line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (fields.size() != 10) {
      r.bad = true;
      break;
    }
    float record[10];
    bool missing = false;
    const bool bad = fluxes ? !plain_fluxes(fields, record, missing)
                            : !plain_magnitudes(fields, record, missing);
    if (bad) {
      r.bad = true;
      break;
    }
    ++r.read;
    float colour[4], error[4];
    if (!missing && hueprep::form_colours(record, limit, colour, error)) ++r.selected;
  }
  return r;
}

// The fast path on each line of `rows` against split_fields and
// read_plain_decimal.
void compare_plain_split(const std::string& rows) {
  using hueprep::delimited::plain_row;
  static plain_row row;  // large: made once
  std::vector<hueprep::delimited::field> fields;
  std::string scratch;
  std::vector<plain_row::lanes> lanes{plain_row::lanes::words};
  if (hueprep::numbers::has_avx2()) lanes.push_back(plain_row::lanes::avx2);
  for (std::size_t start = 0; start < rows.size();) {
    std::size_t end = rows.find('\n', start);
    if (end == std::string::npos) end = rows.size();
    const std::string_view line(rows.data() + start, end - start);
    start = end + 1;
    if (!row.split(line, ',')) continue;
    if (hueprep::delimited::split_fields(line, ',', fields, scratch) !=
            hueprep::delimited::split_status::complete ||
        fields.size() != row.fields())
      std::abort();
    std::vector<std::size_t> positions;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (row.field(k) != fields[k].text) std::abort();
      positions.push_back(k);
    }
    for (const plain_row::lanes how : lanes) {
      for (std::size_t from = 0; from < positions.size(); from += plain_row::most_plain) {
        const int count =
            static_cast<int>(std::min<std::size_t>(plain_row::most_plain, positions.size() - from));
        const unsigned plain = row.plain(positions.data() + from, count, how);
        for (int k = 0; k < count; ++k) {
          const std::string_view text = fields[from + static_cast<std::size_t>(k)].text;
          float value;
          const bool plain_form =
              hueprep::numbers::read_plain_decimal(text.data(), text.data() + text.size(), value);
          const bool late = text.data() + text.size() - line.data() >= 8;
          if (((plain >> k & 1) != 0) != (plain_form && late && text.size() <= 8)) std::abort();
          if ((plain >> k & 1) == 0) continue;
          const float fast = row.value(k);
          if (std::memcmp(&fast, &value, sizeof value) != 0) std::abort();
        }
      }
    }
  }
}

hueprep::catalogue_outcome read(const std::string& file, float max_error,
                                hueprep::catalogue_format format,
                                hueprep::catalogue_counts& counts) {
  const int fd = memfd_create("table", 0);
  if (fd < 0 || write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size()) ||
      lseek(fd, 0, SEEK_SET) != 0)
    std::abort();
  hueprep::reading_options options;
  options.format = format;
  options.on_bad_line = hueprep::bad_line_mode::stop;  // compared with the plain reading's stop
  const auto outcome = hueprep::read_catalogue(fd, max_error, tables, counts, options);
  close(fd);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 + sizeof(float)) return 0;
  float max_error;
  std::memcpy(&max_error, data + 1, sizeof max_error);
  const std::string bytes(reinterpret_cast<const char*>(data) + 1 + sizeof max_error,
                          size - 1 - sizeof max_error);
  hueprep::catalogue_counts counts;
  if (data[0] % 2 == 0) {
    const bool fluxes = data[0] % 4 == 2;
    const auto outcome = read((fluxes ? flux_header_row : header_row) + bytes, max_error,
                              hueprep::catalogue_format::csv, counts);
    compare_plain_split(bytes);
    if (bytes.find('"') != std::string::npos || bytes.find('\0') != std::string::npos) return 0;
    // Text the check refuses (control bytes) is not compared.
    if (outcome.status == hueprep::catalogue_status::read_failed) return 0;
    const plain_result plain = plain_csv(bytes, max_error, fluxes);
    if (outcome.status != hueprep::catalogue_status::read) std::abort();
    if (plain.read != counts.read || plain.selected != counts.selected) std::abort();
    if (plain.bad != outcome.stopped_early) std::abort();
  } else {
    const long rows = static_cast<long>(bytes.size() / 40) + data[0] / 2 % 3 - 1;
    const auto outcome = read(fits_file(rows < 0 ? 0 : rows, bytes), max_error,
                              hueprep::catalogue_format::fits, counts);
    const bool whole = static_cast<long>(bytes.size() / 40) >= rows;
    if (whole != (outcome.status == hueprep::catalogue_status::read)) std::abort();
    if (whole && counts.read != (rows < 0 ? 0 : rows)) std::abort();
  }
  return 0;
}
