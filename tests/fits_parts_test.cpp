// A FITS table read in parts, each the rows that start in a byte range of
// the file: joined in order, renumbered, the parts must give what one
// reading of the whole file gives -- the same objects, numbers and
// failure -- wherever the file is cut.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hueprep/formats/fits/fits_reader.h"
#include "hueprep/source/descriptor_source.h"
#include "memory_source.h"
#include "small_fits.h"
#include "sweeps.h"

const bool brief = hueprep_test::brief_sweeps();

namespace fits_parts_test {
namespace {

using hueprep::no_end;
using hueprep::table_result;

constexpr std::size_t block = 2880;

std::string padded(std::string bytes, char fill) {
  bytes.resize((bytes.size() + block - 1) / block * block, fill);
  return bytes;
}

const std::string primary_hdu = padded(
    fits_card("SIMPLE  =                    T") + fits_card("BITPIX  =                    8") +
        fits_card("NAXIS   =                    0") + fits_card("END"),
    ' ');

// A column after the ten, filled with letters that change from row to row.
struct extra_column {
  const char* name;
  const char* form;
  std::size_t bytes;
};

// A binary table HDU: the ten E columns (under SDSS's names when `known`),
// then `extra`, and `rows` rows. Row 2 lacks u's error, row 4 is turned
// away on u's error and row 5 on z's (by recording_sink).
std::string table_hdu(int rows, const std::vector<extra_column>& extra, bool known = true) {
  std::size_t width = 40;
  for (const extra_column& e : extra) width += e.bytes;
  std::string h = fits_card("XTENSION= 'BINTABLE'") + fits_card("BITPIX  =                    8") +
                  fits_card("NAXIS   =                    2") +
                  fits_card("NAXIS1  = " + std::to_string(width)) +
                  fits_card("NAXIS2  = " + std::to_string(rows)) +
                  fits_card("PCOUNT  =                    0") +
                  fits_card("GCOUNT  =                    1") +
                  fits_card("TFIELDS = " + std::to_string(10 + extra.size()));
  const char* bands = "ugriz";
  for (int k = 0; k < 10; ++k) {
    const std::string name = std::string(k % 2 == 0 ? "psfMag_" : "psfMagErr_") + bands[k / 2];
    h += fits_card("TTYPE" + std::to_string(k + 1) + " = '" + (known ? "" : "x") + name + "'");
    h += fits_card("TFORM" + std::to_string(k + 1) + " = 'E'");
  }
  for (std::size_t n = 0; n < extra.size(); ++n) {
    h += fits_card("TTYPE" + std::to_string(11 + n) + " = '" + extra[n].name + "'");
    h += fits_card("TFORM" + std::to_string(11 + n) + " = '" + extra[n].form + "'");
  }
  h += fits_card("END");
  std::string data;
  for (int row = 0; row < rows; ++row) {
    for (int k = 0; k < 10; ++k) {
      float value = k % 2 == 0 ? 15.0f + static_cast<float>(row) + 0.25f * static_cast<float>(k)
                               : 0.01f * static_cast<float>(k + row);
      if ((row == 2 && k == 1) || (row == 4 && k == 1) || (row == 5 && k == 9))
        value = row == 2 ? NAN : 5.0f;
      std::uint32_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      for (int shift = 24; shift >= 0; shift -= 8) data += static_cast<char>(bits >> shift);
    }
    for (const extra_column& e : extra)
      for (std::size_t b = 0; b < e.bytes; ++b)
        data += static_cast<char>('A' + (static_cast<std::size_t>(row) * 3 + b) % 26);
  }
  return padded(h, ' ') + padded(data, '\0');
}

// What a sink is told, in order; `number` is 0 when the call has none.
struct event {
  std::string what;
  std::int64_t number = 0;
  bool operator==(const event&) const = default;
};

class recording_sink final : public hueprep::record_sink {
 public:
  std::vector<event> events;

  void add(const float record[10]) override {
    events.push_back(
        {"add " + std::string(reinterpret_cast<const char*>(record), 10 * sizeof *record)});
  }
  void count_only() override { events.push_back({"count"}); }
  bool turned_away_on_u_g(const float record[10]) const override {
    return record[1] > 1 || record[3] > 1;
  }
  bool turned_away_on_errors(const float record[10]) const override {
    return record[1] > 1 || record[3] > 1 || record[5] > 1 || record[7] > 1 || record[9] > 1;
  }
  bool bad(std::int64_t number, const char* why) override {
    events.push_back({std::string("bad ") + why, number});
    return true;
  }
  void blank(std::int64_t number) override { events.push_back({"blank", number}); }
  bool blanks_waiting() const override { return false; }
  bool settle_blanks(const char*) override { return true; }
  bool wants_ids() const override { return true; }
  void at(std::int64_t number, std::string_view id) override {
    events.push_back({"at " + std::string(id), number});
  }
};

struct reading {
  table_result result;
  std::vector<event> events;
  std::vector<std::string> told;  // the columns chosen by convention
  std::uint64_t bytes = 0;        // taken from the file
};

// How the file is read: from a descriptor, seeking (pread), or from a
// stream that cannot seek, handing out a few bytes at a time.
enum class source_kind { file, stream };

struct Case {
  const char* what;
  std::string file;
  source_kind source;
  std::size_t capacity;
  const char* reason;  // of the whole reading's failure, its start; "" when it reads
  bool fails_in_rows;  // the failure lies in the rows, which a header reading never reads
  std::uint64_t data;  // where the rows start, and their width and number, when it reads
  std::uint64_t width;
  std::int64_t rows;
  std::uint64_t skipped = 0;        // data of the HDUs before the table's, which a part seeks past
  const char* id_column = nullptr;  // --id-column; objID when not named
};

class part_reader {
 public:
  explicit part_reader(const Case& c) : c_(c), buffer_(new char[c.capacity]) {
    if (c.source != source_kind::file) return;
    file_ = std::tmpfile();
    std::fwrite(c.file.data(), 1, c.file.size(), file_);
    std::fflush(file_);
  }
  ~part_reader() {
    if (file_ != nullptr) std::fclose(file_);
  }
  part_reader(const part_reader&) = delete;
  part_reader& operator=(const part_reader&) = delete;

  reading read(std::uint64_t begin, std::uint64_t end, bool header_only = false) {
    reading r;
    recording_sink sink;
    hueprep::table_request request;
    request.chosen_by_convention = [&](const std::string& columns) { r.told.push_back(columns); };
    request.header_only = header_only;
    const std::string id_column = c_.id_column != nullptr ? c_.id_column : "";
    if (c_.id_column != nullptr) request.id_column = &id_column;
    if (c_.source == source_kind::file) {
      ::lseek(fileno(file_), 0, SEEK_SET);
      hueprep::descriptor_source source(fileno(file_));
      r.result = read_from(source, begin, end, request, sink);
      r.bytes = source.bytes_read();
    } else {
      memory_source source(c_.file, memory_source::varying);
      r.result = read_from(source, begin, end, request, sink);
    }
    r.events = std::move(sink.events);
    return r;
  }

 private:
  table_result read_from(hueprep::byte_source& source, std::uint64_t begin, std::uint64_t end,
                         const hueprep::table_request& request, recording_sink& sink) {
    hueprep::reader_input in{source, buffer_.get(), c_.capacity};
    in.begin = begin;
    in.end = end;
    return hueprep::fits::fits_catalogue.read(in, request, sink);
  }

  const Case& c_;
  std::unique_ptr<char[]> buffer_;
  std::FILE* file_ = nullptr;
};

// The parts cut at `cuts` (ascending), read each on its own and joined as
// the parallel reading joins them: in order, the numbers of each part's
// rows moved past the rows of the parts before, up to the first failure.
reading read_in_parts(part_reader& reader, const Case& c, const std::vector<std::uint64_t>& cuts) {
  reading joined;
  std::uint64_t begin = 0;
  for (std::size_t k = 0; k <= cuts.size(); ++k) {
    const std::uint64_t end = k < cuts.size() ? cuts[k] : no_end;
    SCOPED_TRACE("the part from " + std::to_string(begin));
    reading part = reader.read(begin, end);
    for (event e : part.events) {
      if (e.number != 0) e.number += joined.result.units;
      joined.events.push_back(e);
    }
    joined.told.insert(joined.told.end(), part.told.begin(), part.told.end());
    if (part.result.status != table_result::read) {
      joined.result.status = part.result.status;
      joined.result.reason = part.result.reason;
      return joined;
    }
    if (k == 0) {
      joined.result.first = part.result.first;
    } else {
      EXPECT_EQ(part.result.first, joined.result.last);  // no row lost or read twice
    }
    EXPECT_LE(part.result.first, part.result.last);
    joined.result.last = part.result.last;
    joined.result.units += part.result.units;
    if (c.reason[0] == '\0') {
      // The part starts at the first row that starts at `begin` or past it.
      std::int64_t row = 0;
      while (row < c.rows && c.data + static_cast<std::uint64_t>(row) * c.width < begin) ++row;
      EXPECT_EQ(part.result.first, c.data + static_cast<std::uint64_t>(row) * c.width);
      // Past the headers and one buffer, a part that seeks reads only from
      // its first row on; one past the first seeks past the data before
      // the table too.
      if (c.source == source_kind::file) {
        EXPECT_LE(part.bytes, c.data - (begin > 0 ? c.skipped : 0) + c.capacity +
                                  (c.file.size() - part.result.first));
      }
    }
    begin = end;
  }
  return joined;
}

void expect_same(const reading& parts, const reading& whole) {
  EXPECT_EQ(parts.result.status, whole.result.status);
  EXPECT_EQ(parts.result.reason, whole.result.reason);
  EXPECT_EQ(parts.events, whole.events);
  EXPECT_EQ(parts.told, whole.told);
  if (whole.result.status != table_result::read) return;
  EXPECT_EQ(parts.result.first, whole.result.first);
  EXPECT_EQ(parts.result.last, whole.result.last);
  EXPECT_EQ(parts.result.units, whole.result.units);
}

TEST(FitsRanges, JoinedReadingsMatchTheWholeFile) {
  const std::vector<extra_column> objid_j = {{"objID", "J", 4}};  // rows of 44 bytes
  const std::vector<extra_column> wide = {{"objID", "K", 8}, {"spare", "1500A", 1500}};
  const std::string seven_44 = primary_hdu + table_hdu(7, objid_j);
  const std::string seven_wide = primary_hdu + table_hdu(7, wide);
  const std::uint64_t data = 2 * block;  // after the primary header and one table header
  const std::uint64_t wide_width = 1548;
  const Case cases[] = {
      {"7 rows of 40 bytes, which divide a block", primary_hdu + table_hdu(7, {}),
       source_kind::file, block, "", false, data, 40, 7},
      {"7 rows of 44 bytes, identified", seven_44, source_kind::file, block, "", false, data, 44,
       7},
      {"7 rows of 47 bytes, identified by text, from a stream that cannot seek",
       primary_hdu + table_hdu(7, {{"objID", "7A", 7}}), source_kind::stream, 4 * block, "", false,
       data, 47, 7},
      {"100 rows of 44 bytes, over several buffers", primary_hdu + table_hdu(100, objid_j),
       source_kind::file, block, "", false, data, 44, 100},
      {"rows wider than half the buffer, read a column at a time", seven_wide, source_kind::file,
       block, "", false, data, wide_width, 7},
      {"wide rows, the identifier one of the ten columns", seven_wide, source_kind::file, block, "",
       false, data, wide_width, 7, 0, "psfMag_g"},
      {"no rows", primary_hdu + table_hdu(0, objid_j), source_kind::file, block, "", false, data,
       44, 0},
      {"a second table after the one read", seven_44 + table_hdu(3, objid_j), source_kind::file,
       block, "", false, data, 44, 7},
      {"the columns in the second table, the first skipped",
       primary_hdu + table_hdu(5, objid_j, false) + table_hdu(7, objid_j), source_kind::file, block,
       "", false, 4 * block, 44, 7},
      {"the columns in the second table, after one of many rows",
       primary_hdu + table_hdu(300, objid_j, false) + table_hdu(7, objid_j), source_kind::file,
       block, "", false, 3 * block + padded(std::string(300 * 44, ' '), ' ').size(), 44, 7,
       padded(std::string(300 * 44, ' '), ' ').size()},
      {"the file ending just past the last row", seven_44.substr(0, data + 7 * 44),
       source_kind::file, block, "", false, data, 44, 7},
      {"the file ending inside row 5", seven_44.substr(0, data + 4 * 44 + 20), source_kind::file,
       block, "the FITS file ends in row 5 of HDU 1", true, 0, 0, 0},
      {"the file ending inside row 5, from a stream", seven_44.substr(0, data + 4 * 44 + 20),
       source_kind::stream, block, "the FITS file ends in row 5 of HDU 1", true, 0, 0, 0},
      {"the file ending where the rows start", seven_44.substr(0, data), source_kind::file, block,
       "the FITS file ends in row 1 of HDU 1", true, 0, 0, 0},
      {"wide rows, the file ending inside row 3's spare column",
       seven_wide.substr(0, data + 2 * wide_width + 100), source_kind::file, block,
       "the FITS file ends in row 3 of HDU 1", true, 0, 0, 0},
      {"the file ending inside the table's header, a block short", seven_44.substr(0, block + 1000),
       source_kind::file, block, "no binary table in the FITS file", false, 0, 0, 0},
      {"the file ending inside the data of a table skipped",
       (primary_hdu + table_hdu(50, objid_j, false)).substr(0, data + 100), source_kind::file,
       block, "the FITS file ends inside the data of HDU 1", false, 0, 0, 0},
      {"no columns under a name known", primary_hdu + table_hdu(7, objid_j, false),
       source_kind::file, block, "no u, g, r, i, z magnitudes with errors", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    part_reader reader(c);
    const reading whole = reader.read(0, no_end);
    if (c.reason[0] == '\0') {
      ASSERT_EQ(whole.result.status, table_result::read) << whole.result.reason;
      EXPECT_EQ(whole.result.first, c.data);
      EXPECT_EQ(whole.result.last, c.data + static_cast<std::uint64_t>(c.rows) * c.width);
      EXPECT_EQ(whole.result.units, c.rows);
    } else {
      ASSERT_NE(whole.result.status, table_result::read);
      EXPECT_TRUE(whole.result.reason.starts_with(c.reason)) << whole.result.reason;
    }

    // Two parts, cut at every offset of the file from the data's start on,
    // and just past its end (both parts from offset 0 would both tell the
    // columns: the second begins past 0); in the headers before, where
    // every cut falls before the first row alike, at one offset in 61.
    const std::uint64_t w = c.width == 0 ? 44 : c.width, d = c.data == 0 ? data : c.data;
    for (std::uint64_t cut = 1; cut <= c.file.size() + 1; ++cut) {
      const bool in_headers = cut + 1 < d;
      if (in_headers && cut % 61 != 1) continue;
      // A brief sweep: the cuts at the rows' edges, and one in seven
      // between them.
      if (brief && !in_headers && cut % 7 != 0 && (cut + 1 - d) % w > 2) continue;
      SCOPED_TRACE("cut at " + std::to_string(cut));
      expect_same(read_in_parts(reader, c, {cut}), whole);
      if (::testing::Test::HasFailure()) return;
    }
    // Three parts and four, cut around the rows' edges.
    const std::uint64_t edges[] = {1,     d - 1,         d,         d + 1,     d + w - 1,
                                   d + w, d + 3 * w + 5, d + 6 * w, d + 7 * w, c.file.size()};
    for (const std::uint64_t a : edges)
      for (const std::uint64_t b : edges) {
        if (b <= a) continue;
        SCOPED_TRACE("cuts at " + std::to_string(a) + " and " + std::to_string(b));
        expect_same(read_in_parts(reader, c, {a, b}), whole);
        expect_same(read_in_parts(reader, c, {a, a + 1, b}), whole);
      }

    // A header reading: the columns' failures, no row read; the columns
    // told by the part from the file's start alone.
    for (const std::uint64_t begin : {std::uint64_t{0}, d, d + w, std::uint64_t{c.file.size()}}) {
      SCOPED_TRACE("a header reading from " + std::to_string(begin));
      const reading header = reader.read(begin, no_end, true);
      EXPECT_TRUE(header.events.empty());
      if (c.fails_in_rows || c.reason[0] == '\0') {
        EXPECT_EQ(header.result.status, table_result::read) << header.result.reason;
      } else {
        EXPECT_EQ(header.result.status, whole.result.status);
        EXPECT_EQ(header.result.reason, whole.result.reason);
      }
      EXPECT_EQ(header.told, begin == 0 ? whole.told : std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace fits_parts_test
