/*
 * Recomputes a whole run from the catalogue's text, as plainly as possible, for comparison with
 * the program. One pass parses each line, applies the magnitude and error cuts, and appends the
 * survivors to parallel columns of colours and errors. Then the averages are taken, the colours
 * are centred in place, and the covariances are formed from the centred values, an order the later
 * steps rely on. Work is done in long double and rounded at chosen points, which the options move.
 */
#include "reference.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

using real = long double;

// Fixed-width output in Fortran's manner: a number too long for w becomes w asterisks. With w = 10
// and d = 4, -1000 just fits as -1000.0000, while 12345678 would need 13 characters. snprintf
// returns the full length needed, so the test holds even for text cut by the buffer.
std::string field(double v, int w, int d) {
  char text[512];
  int n;
  if (std::isnan(v))
    n = std::snprintf(text, sizeof text, "%*s", w, "NaN");
  else if (std::isinf(v))
    n = std::snprintf(text, sizeof text, "%*s", w, v < 0 ? "-Infinity" : "Infinity");
  else
    n = std::snprintf(text, sizeof text, "%*.*f", w, d, v);
  return n > w ? std::string(static_cast<std::size_t>(w), '*') : std::string(text);
}

// Commas become blanks (the fixtures hold no empty values) and D exponents
// E exponents, which strtof knows.
bool read_ten(const std::string& line, float v[10]) {
  // Keeps substr from throwing on a short line. A slice shorter than 55 characters is still
  // accepted if it holds ten numbers.
  if (line.size() <= 163) return false;
  std::string slice = line.substr(163, 55);
  for (char& c : slice) {
    if (c == ',') c = ' ';
    if (c == 'd' || c == 'D') c = 'e';
  }
  std::istringstream in(slice);
  std::string token;
  for (int k = 0; k < 10; ++k) {
    if (!(in >> token)) return false;
    char* end;
    v[k] = std::strtof(token.c_str(), &end);
    // The whole token must be a number: 1.5x is refused. On failure v may already be partly
    // overwritten.
    if (*end != '\0') return false;
  }
  return true;
}

// Sum sets the precision of the running total only. The total is rounded to double before a long
// double division, and the quotient is rounded again. With no rows, 0 / 0 gives NaN, which field
// prints as such.
template <class Sum>
double mean(const std::vector<float>& x) {
  Sum s = 0;
  for (float v : x) s += v;
  return static_cast<double>(static_cast<real>(static_cast<double>(s)) /
                             static_cast<real>(x.size()));
}

// Expects columns already centred, as it subtracts no mean. The divisor is n - 1, so a single row
// of finite colours gives 0 / 0, NaN.
template <class Sum>
double covariance(const std::vector<float>& a, const std::vector<float>& b) {
  Sum s = 0;
  for (std::size_t k = 0; k < a.size(); ++k) s += static_cast<Sum>(static_cast<real>(a[k]) * b[k]);
  return static_cast<double>(static_cast<real>(static_cast<double>(s)) /
                             (static_cast<real>(a.size()) - 1));
}

}  // namespace

reference_output reference_run(const std::string& catalogue, const std::string& name,
                               float max_error, const reference_options& o) {
  // The last offset is given by its bits because the literal -0.59f is the neighbouring float,
  // 0xBF170A3D, one step closer to zero.
  const float offset[5] = {1.32f, 0.0f, -0.45f, -0.55f,
                           o.nearest_z_offset ? -0.59f : std::bit_cast<float>(0xBF170A3Eu)};
  std::vector<float> colour[4], error[4];
  long read = 0;
  std::vector<std::string> lines;
  {
    std::istringstream in(catalogue);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  // Blank lines at the end are no bad lines.
  auto blank = [](const std::string& line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
  };
  std::size_t end = lines.size();
  while (end > 0 && blank(lines[end - 1])) --end;
  float v[10];
  bool stopped_early = false;
  long bad_lines = 0, first_bad_line = 0;
  for (std::size_t k = 0; k < end; ++k) {
    if (!read_ten(lines[k], v)) {
      // Lines count from 1, blank ones included; a blank line before the last filled one is itself
      // bad.
      if (bad_lines++ == 0) first_bad_line = static_cast<long>(k + 1);
      if (o.skip_bad_lines) continue;
      stopped_early = true;
      break;
    }
    // Counted before the cuts, so records turned down below still count as read.
    ++read;
    bool valid = true;
    // A magnitude of exactly 99 fails, and so does NaN, for which the comparison is false.
    for (int b = 0; b < 5; ++b) valid = valid && v[2 * b] < 99.0f;
    if (!valid) continue;
    real m[5];
    for (int b = 0; b < 5; ++b) {
      m[b] = static_cast<real>(v[2 * b]) - offset[b];
      if (o.corrected_in_single) m[b] = static_cast<float>(m[b]);
    }
    const float c[4] = {static_cast<float>(m[0] - m[1]), static_cast<float>(m[1] - m[2]),
                        static_cast<float>(m[1] - m[3]), static_cast<float>(m[1] - m[4])};
    float e[4];
    // Band 1 is in every colour, so its error v[3] enters each sum of squares; the other band's
    // error is at 2 * band + 1, v[5] for band 2.
    const int band_of[4] = {0, 2, 3, 4};
    bool precise = true;
    for (int j = 0; j < 4; ++j) {
      const float s = v[2 * band_of[j] + 1], g = v[3];
      e[j] =
          o.errors_in_double
              ? static_cast<float>(
                    std::sqrt(static_cast<double>(s) * s + static_cast<double>(g) * g))
              : static_cast<float>(std::sqrt(static_cast<real>(s) * s + static_cast<real>(g) * g));
      // Written as a negation so that an error equal to the limit, or a NaN, passes.
      precise = precise && !(e[j] > max_error);
    }
    if (!precise) continue;
    for (int j = 0; j < 4; ++j) {
      colour[j].push_back(c[j]);
      error[j].push_back(e[j]);
    }
  }

  reference_output out;
  const std::size_t n = colour[0].size();
  out.read = read;
  out.stopped_early = stopped_early;
  out.bad_lines = bad_lines;
  out.first_bad_line = first_bad_line;
  out.selected = static_cast<long>(n);
  char text[256];
  std::snprintf(text, sizeof text, "# hueprep: Read %7ld records from %s, selected %7ld.\n", read,
                name.c_str(), out.selected);
  out.console = text;

  double avg[4], cov[4][4];
  for (int j = 0; j < 4; ++j) {
    avg[j] = o.sums_in_double   ? mean<double>(colour[j])
             : o.sums_in_single ? mean<float>(colour[j])
                                : mean<real>(colour[j]);
    // Subtracts the average as already rounded to double. From here on the columns hold
    // deviations, and these are what var_dat lists.
    for (float& x : colour[j]) x = static_cast<float>(x - static_cast<real>(avg[j]));
  }
  for (int j = 0; j < 4; ++j)
    for (int l = 0; l < 4; ++l)
      cov[j][l] = o.sums_in_double   ? covariance<double>(colour[j], colour[l])
                  : o.sums_in_single ? covariance<float>(colour[j], colour[l])
                                     : covariance<real>(colour[j], colour[l]);

  out.var_dat =
      "# Colour indices (and their errors) used in the PCA analysis of the Sloan DSS catalogue\n"
      "# u-g & (u-g)_err & g-r & (g-r)_err & g-i & (g-i)_err & g-z & (g-z)_err \n";
  // Each row has four pairs of 10 + 1 + 10 characters with nothing between pairs, plus the
  // newline: 85 bytes.
  for (std::size_t k = 0; k < n; ++k) {
    for (int j = 0; j < 4; ++j)
      out.var_dat += field(colour[j][k], 10, 4) + " " + field(error[j][k], 10, 4);
    out.var_dat += '\n';
  }
  for (int j = 0; j < 4; ++j)
    out.console += "# avg(" + std::to_string(j + 1) + ") = " + field(avg[j], 22, 16) + "\n";
  out.console += "# cov(i,j) = \n";
  for (int j = 0; j < 4; ++j) {
    for (int l = 0; l < 4; ++l) out.console += field(cov[j][l], 22, 16);
    out.console += '\n';
  }
  return out;
}
