// Writes a synthetic five-band photometric catalogue in the survey's line
// layout: 643-character lines, the magnitudes and errors of u, g, r, i, z in
// columns 164-218, the other columns filled with plausible survey data.
//
//   make_catalogue [--varying] LINES [SEED] > catalogue.txt
//
// Objects follow rising number counts towards faint magnitudes; errors grow
// towards each band's detection limit, and objects beyond it are written as
// the non-detection 99.99. The output depends on LINES and SEED only.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

constexpr int line_size = 643;

// std::mt19937_64 is fixed by the standard; the distributions are not, so
// they are written out here to keep the output the same everywhere.
struct random_source {
  std::mt19937_64 engine;
  double uniform() { return static_cast<double>(engine() >> 11) * 0x1p-53; }
  double normal() {
    const double u1 = 1.0 - uniform(), u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }
};

// Approximate 5-sigma limits of the survey's bands.
constexpr double limit[5] = {22.0, 23.2, 22.7, 22.2, 20.7};

double band_error(double magnitude, int band, random_source& rng) {
  const double e = 0.004 + 0.2 * std::pow(10.0, 0.4 * (magnitude - limit[band]));
  return e * (0.85 + 0.3 * rng.uniform());
}

// One band in 11 columns: magnitude as F6.2, error as 5 columns (".031").
void put_band(char* out, double magnitude, double error) {
  char text[16];
  if (magnitude >= 99.0) {
    std::memcpy(out, " 99.99 9.99", 11);
    return;
  }
  std::snprintf(text, sizeof text, "%6.2f", magnitude);
  std::memcpy(out, text, 6);
  if (error < 1.0) {
    std::snprintf(text, sizeof text, "%5.3f", error);  // 0.031
    out[6] = ' ';
    std::memcpy(out + 7, text + 1, 4);  // .031
  } else {
    std::snprintf(text, sizeof text, "%5.2f", error < 99.0 ? error : 99.0);
    std::memcpy(out + 6, text, 5);
  }
}

// The ten values in free format, as hand-edited, re-exported or merged
// catalogues hold them: for each line its own decimals (magnitudes 1 to 4,
// errors 2 to 4, with or without a leading zero) and its own spacing (one or
// two blanks, a few leading ones), within the 55 columns.
void put_varying_values(char* out, const double mags[5], const double errors[5],
                        random_source& rng) {
  for (;;) {
    char text[128];
    int n = std::snprintf(text, sizeof text, "%*s", static_cast<int>(rng.uniform() * 3), "");
    for (int b = 0; b < 5; ++b) {
      const int mag_decimals = 1 + static_cast<int>(rng.uniform() * 4);
      const int err_decimals = 2 + static_cast<int>(rng.uniform() * 3);
      char err[32];
      std::snprintf(err, sizeof err, "%.*f", err_decimals, errors[b]);
      const bool short_err = rng.uniform() < 0.5 && err[0] == '0';
      n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "%s%.*f%*s%s",
                         b == 0                ? ""
                         : rng.uniform() < 0.7 ? " "
                                               : "  ",
                         mag_decimals, mags[b], rng.uniform() < 0.7 ? 1 : 2, "",
                         short_err ? err + 1 : err);
    }
    if (n <= 55) {
      std::memcpy(out, text, static_cast<std::size_t>(n));
      return;
    }
  }
}

void make_line(char* line, long index, random_source& rng, bool varying) {
  std::memset(line, ' ', line_size);
  const double ra = 360.0 * rng.uniform();
  const double dec = std::asin(2.0 * rng.uniform() - 1.0) * 57.29577951308232;
  const double a = std::fabs(dec);
  char head[200];
  // Columns 1-163: name, object id, position, spectroscopic data, flags.
  const int rh = static_cast<int>(ra / 15.0), rm = static_cast<int>(std::fmod(ra * 4.0, 60.0));
  const double rs = std::fmod(ra * 240.0, 60.0);
  const int dd = static_cast<int>(a), dm = static_cast<int>(std::fmod(a * 60.0, 60.0));
  const double ds = std::fmod(a * 3600.0, 60.0);
  const bool quasar = rng.uniform() < 0.08, star = !quasar && rng.uniform() < 0.4;
  const double redshift = quasar ? 0.3 + 3.0 * rng.uniform()
                          : star ? 0.0
                                 : 0.02 + 0.5 * rng.uniform();
  int n = std::snprintf(
      head, sizeof head,
      "SDSS J%02d%02d%05.2f%c%02d%02d%04.1f 1237%015ld %11.6f %+11.6f %8.5f %8.5f "
      "%-6s %4d %5d %3d %4d %3d %1d %4d %016llx",
      rh, rm, rs, dec < 0 ? '-' : '+', dd, dm, ds, 650000000000000L + index * 37, ra, dec, redshift,
      0.0001 + 0.001 * rng.uniform(),
      quasar ? "QSO"
      : star ? "STAR"
             : "GALAXY",
      266 + static_cast<int>(rng.uniform() * 3000), 51600 + static_cast<int>(rng.uniform() * 4000),
      1 + static_cast<int>(rng.uniform() * 640), 94 + static_cast<int>(rng.uniform() * 8000),
      40 + static_cast<int>(rng.uniform() * 300), 1 + static_cast<int>(rng.uniform() * 6),
      11 + static_cast<int>(rng.uniform() * 800),
      static_cast<unsigned long long>(rng.engine()) & 0x0000ffff1fffffffULL);
  std::memcpy(line, head, static_cast<std::size_t>(n < 162 ? n : 162));

  // Columns 164-218: u, err u, g, err g, r, err r, i, err i, z, err z.
  const double r = 14.0 + 9.5 * std::pow(rng.uniform(), 0.35);
  const double gr = quasar ? 0.2 + 0.15 * rng.normal() : 0.65 + 0.3 * rng.normal();
  const double ug = quasar ? 0.25 + 0.2 * rng.normal() : 1.3 + 0.4 * rng.normal();
  const double ri = quasar ? 0.15 + 0.1 * rng.normal() : 0.35 + 0.2 * rng.normal();
  const double iz = quasar ? 0.1 + 0.1 * rng.normal() : 0.2 + 0.15 * rng.normal();
  const double m[5] = {r + gr + ug, r + gr, r, r - ri, r - ri - iz};
  double mags[5], errors[5];
  for (int b = 0; b < 5; ++b) {
    mags[b] = m[b] > limit[b] + 1.2 ? 99.99 : m[b];
    errors[b] = mags[b] >= 99.0 ? 9.99 : band_error(m[b], b, rng);
    if (!varying) put_band(line + 163 + 11 * b, mags[b], errors[b]);
  }
  if (varying) put_varying_values(line + 163, mags, errors, rng);

  // Columns 220-643: model and Petrosian magnitudes, radii, extinction.
  char* p = line + 219;
  char* const last = line + line_size;
  for (int b = 0; b < 5 && last - p > 16; ++b) {
    const double psf = mags[b] >= 99.0 ? -9999.0 : mags[b] + 0.05 * rng.normal();
    p += std::snprintf(p, 16, "%10.5f ", psf);
  }
  for (int b = 0; b < 5 && last - p > 16; ++b)
    p += std::snprintf(p, 16, "%8.4f ", 2.0 + 6.0 * rng.uniform());
  const double ebv = 0.01 + 0.1 * rng.uniform();
  const double coeff[5] = {5.155, 3.793, 2.751, 2.086, 1.479};
  for (int b = 0; b < 5 && last - p > 16; ++b) p += std::snprintf(p, 16, "%6.3f ", coeff[b] * ebv);
  while (last - p > 16) p += std::snprintf(p, 16, "%9.4f ", 10.0 * rng.normal());
  std::memset(p, ' ', static_cast<std::size_t>(last - p));
  line[line_size] = '\n';
}

// A whole decimal number, digits only, nothing after them.
bool parse_count(const char* text, unsigned long long& value) {
  if (*text < '0' || *text > '9') return false;
  char* end;
  errno = 0;
  value = std::strtoull(text, &end, 10);
  return errno == 0 && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  const bool varying = argc > 1 && std::strcmp(argv[1], "--varying") == 0;
  if (varying) {
    --argc;
    ++argv;
  }
  unsigned long long lines = 0, seed = 1;
  if (argc < 2 || argc > 3 || !parse_count(argv[1], lines) ||
      (argc == 3 && !parse_count(argv[2], seed))) {
    std::fputs(
        "usage: make_catalogue [--varying] LINES [SEED] > catalogue.txt\n"
        "  LINES and SEED are whole numbers (SEED 1 by default); with --varying\n"
        "  the values of each line are written in a layout of its own\n",
        stderr);
    return 2;
  }
  random_source rng{std::mt19937_64(seed)};
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  char line[line_size + 1];
  for (long k = 0; k < static_cast<long>(lines); ++k) {
    make_line(line, k, rng, varying);
    std::fwrite(line, 1, sizeof line, stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
