// The reading in parts on arbitrary bytes against the reading whole: cut
// anywhere, on several threads, a catalogue gives the same counts, bad
// lines, outcome and rows. The first byte chooses the format (fixed-column
// text, or a table after a header of the ten columns: a CSV, quoted fields
// and all, or one of the plain-text tables), the bad-line mode and the
// threads; the second the part size.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hueprep/select/read_survey.h"

namespace {

// Each format, and the header its text follows.
struct format_header {
  hueprep::catalogue_format format;
  const char* header;
};
const format_header formats[] = {
    {hueprep::catalogue_format::fixed, ""},
    {hueprep::catalogue_format::csv,
     "psfMag_u,psfMagErr_u,psfMag_g,psfMagErr_g,psfMag_r,psfMagErr_r,psfMag_i,psfMagErr_i,"
     "psfMag_z,psfMagErr_z\n"},
    {hueprep::catalogue_format::basic, "u err_u g err_g r err_r i err_i z err_z\n"},
    {hueprep::catalogue_format::commented_header, "# u err_u g err_g r err_r i err_i z err_z\n"},
    {hueprep::catalogue_format::fixed_width,
     "| u | err_u | g | err_g | r | err_r | i | err_i | z | err_z |\n"},
    {hueprep::catalogue_format::ipac,
     "\\fixlen = T\n|    u|err_u|    g|err_g|    r|err_r|    i|err_i|    z|err_z|\n"},
    {hueprep::catalogue_format::vizier_tsv,
     "u\terr_u\tg\terr_g\tr\terr_r\ti\terr_i\tz\terr_z\nmag\n---\n"},
};
constexpr unsigned format_count = sizeof formats / sizeof formats[0];

struct reading {
  hueprep::catalogue_outcome outcome;
  hueprep::catalogue_counts counts;
  std::vector<float> rows;  // the colours and errors kept, in order
};

reading read(const std::string& name, std::uint64_t size, const hueprep::survey_options& options) {
  static hueprep::colour_tables tables(1000);
  std::vector<hueprep::survey_catalogue> catalogues(1);
  catalogues[0].name = name;
  catalogues[0].regular = true;
  catalogues[0].size = size;
  reading r;
  r.outcome = hueprep::read_survey(catalogues, 1.0f, tables, r.counts, options);
  const std::int64_t kept = std::min(r.counts.selected, tables.rows);
  for (std::int64_t k = 0; k < kept; ++k)
    for (int j = 0; j < 4; ++j) {
      r.rows.push_back(tables.colours[k][j]);
      r.rows.push_back(tables.errors[k][j]);
    }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t choice = data[0];
  std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  const format_header& format = formats[choice % format_count];
  text = format.header + text;
  const int fd = memfd_create("catalogue", 0);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    std::abort();
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  hueprep::survey_options options;
  options.reading.format = format.format;
  const hueprep::bad_line_mode modes[] = {
      hueprep::bad_line_mode::stop, hueprep::bad_line_mode::skip, hueprep::bad_line_mode::fail};
  options.reading.on_bad_line = modes[choice / format_count % 3];
  options.threads = 1;
  const reading whole = read(name, text.size(), options);
  options.threads = 1 + choice / (3 * format_count) % 3;
  options.part_size = 1 + data[1];
  const reading parts = read(name, text.size(), options);
  close(fd);
  const auto& a = whole.outcome;
  const auto& b = parts.outcome;
  if (a.status != b.status || a.reason != b.reason || a.stopped_early != b.stopped_early ||
      a.bad_lines != b.bad_lines || a.first_bad_line != b.first_bad_line ||
      a.bad_line_reason != b.bad_line_reason || whole.counts.read != parts.counts.read ||
      whole.counts.selected != parts.counts.selected ||
      (a.status == hueprep::catalogue_status::read && whole.rows != parts.rows))
    std::abort();
  return 0;
}
