#include "hueprep/output/report.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "hueprep/base/threads.h"
#include "hueprep/base/write_all.h"
#include "hueprep/output/edit_descriptors.h"

namespace hueprep {
namespace {

constexpr std::string_view var_dat_head =
    "# Colour indices (and their errors) used in the PCA "
    "analysis of the Sloan DSS catalogue\n"
    "# u-g & (u-g)_err & g-r & (g-r)_err & g-i & (g-i)_err & "
    "g-z & (g-z)_err \n";

}  // namespace

char* put_row(char* out, const float colours[4], const float errors[4]) {
  // Each pair: the value, one blank, its error; the pairs abut, with no
  // blank between them, which makes the 84 characters of a row.
  for (int j = 0; j < 4; ++j) {
    out = put_f10_4(out, colours[j]);
    *out++ = ' ';
    out = put_f10_4(out, errors[j]);
  }
  *out++ = '\n';
  return out;
}

namespace {

// Formats the row lines of rows [first, last) into `buffer`, after the
// bytes up to `p` already there, and hands each bufferful to `flush`
// (the last too): false when it fails.
template <std::size_t size, class Flush>
bool format_rows(const colour_tables& tables, std::int64_t first, std::int64_t last,
                 char (&buffer)[size], char* p, Flush flush) {
  for (std::int64_t k = first; k < last; ++k) {
    if (buffer + size - p < row_line_size + 1) {
      if (!flush(buffer, static_cast<std::size_t>(p - buffer))) return false;
      p = buffer;
    }
    p = put_row(p, tables.colours[k], tables.errors[k]);
  }
  return flush(buffer, static_cast<std::size_t>(p - buffer));
}

// Formats rows [first, last) through a buffer and writes them: at the
// file's position when `offset` is negative, else from byte `offset` on.
bool write_rows(int fd, const colour_tables& tables, std::int64_t first, std::int64_t last,
                off_t offset, std::string_view head = {}) {
  char buffer[1 << 16];
  char* p = std::copy(head.begin(), head.end(), buffer);
  return format_rows(tables, first, last, buffer, p, [&](const char* bytes, std::size_t n) {
    const bool written = write_all(fd, bytes, n, offset);
    if (offset >= 0) offset += static_cast<off_t>(n);
    return written;
  });
}

// Formats the --components lines of rows [first, last) into `buffer`, and
// hands each bufferful to `flush` (the last too): false when it fails.
template <std::size_t size, class Flush>
bool format_components(const colour_tables& tables, std::int64_t first, std::int64_t last,
                       const principal_components& pc, char (&buffer)[size], Flush flush) {
  char* p = buffer;
  for (std::int64_t k = first; k < last; ++k) {
    if (buffer + size - p < components_line_size) {
      if (!flush(buffer, static_cast<std::size_t>(p - buffer))) return false;
      p = buffer;
    }
    for (int c = 0; c < 4; ++c) {
      // Written as it is, with no rounding to single first.
      p = put_f10_4(p, projection(tables.colours[k], pc, c));
      *p++ = c < 3 ? ' ' : '\n';
    }
  }
  return flush(buffer, static_cast<std::size_t>(p - buffer));
}

}  // namespace

std::string_view var_dat_header() { return var_dat_head; }

bool put_rows(const colour_tables& tables, std::int64_t first, std::int64_t last,
              const byte_sink& put) {
  char buffer[1 << 16];
  return format_rows(tables, first, last, buffer, buffer, put);
}

bool put_components(const colour_tables& tables, std::int64_t first, std::int64_t last,
                    const principal_components& pc, const byte_sink& put) {
  char buffer[1 << 16];
  return format_components(tables, first, last, pc, buffer, put);
}

bool write_var_dat(int fd, const colour_tables& tables, std::int64_t n, var_dat_writes how) {
  // Formatting the numbers costs more than writing them: below this many
  // rows a second thread gains too little to be worth starting.
  constexpr std::int64_t rows_to_share = 1 << 15;
  if (how == var_dat_writes::in_order || n < rows_to_share)
    return write_rows(fd, tables, 0, n, -1, var_dat_head);
  const std::int64_t half = n / 2;
  const auto second_half_at = static_cast<off_t>(
      var_dat_head.size() + static_cast<std::size_t>(half) * (row_line_size + 1));
  bool second_written = false;
  int second_error = 0;
  auto write_second_half = [&] {
    second_written = write_rows(fd, tables, half, n, second_half_at);
    second_error = errno;
  };
  // Without a second thread, the second half is written first, in place.
  side_thread second;
  second.run(write_second_half);
  const bool first_written = write_rows(fd, tables, 0, half, 0, var_dat_head);
  const int first_error = errno;
  second.wait();
  if (!first_written) {
    errno = first_error;
    return false;
  }
  errno = second_error;
  return second_written;
}

void print_summary(std::FILE* out, std::int64_t read, std::int64_t selected,
                   std::string_view name) {
  // At least seven columns, as wide as a larger count needs.
  std::fprintf(out, "# hueprep: Read %7lld records from ", static_cast<long long>(read));
  if (!name.empty()) std::fwrite(name.data(), 1, name.size(), out);  // any byte, NUL included
  std::fprintf(out, ", selected %7lld.\n", static_cast<long long>(selected));
}

void print_report(std::FILE* out, const double avg[4], const double cov[4][4]) {
  char line[128];
  for (int j = 0; j < 4; ++j) {
    char* p = line;
    std::memcpy(p, "# avg(", 6);
    p = put_int(p + 6, j + 1, 1);
    std::memcpy(p, ") = ", 4);
    p = put_fixed(p + 4, avg[j], 22, 16);
    *p++ = '\n';
    std::fwrite(line, 1, static_cast<std::size_t>(p - line), out);
  }
  std::fputs("# cov(i,j) = \n", out);
  for (int j = 0; j < 4; ++j) {
    char* p = line;
    for (int l = 0; l < 4; ++l) p = put_fixed(p, cov[j][l], 22, 16);
    *p++ = '\n';
    std::fwrite(line, 1, static_cast<std::size_t>(p - line), out);
  }
}

void print_components(std::FILE* out, const principal_components& pc) {
  std::fputs(
      "# pc(i) = eigenvalue, fraction of the trace, cumulative fraction, loadings on u-g, g-r, "
      "g-i, g-z\n",
      out);
  char line[256];
  for (int p = 0; p < 4; ++p) {
    char* q = line;
    std::memcpy(q, "# pc(", 5);
    q = put_int(q + 5, p + 1, 1);
    std::memcpy(q, ") = ", 4);
    q += 4;
    for (const double v : {pc.variance[p], pc.fraction[p], pc.cumulative[p]})
      q = put_fixed(q, v, 22, 16);
    for (int j = 0; j < 4; ++j) q = put_fixed(q, pc.loading[p][j], 22, 16);
    *q++ = '\n';
    std::fwrite(line, 1, static_cast<std::size_t>(q - line), out);
  }
}

bool write_components(int fd, const colour_tables& tables, std::int64_t n,
                      const principal_components& pc) {
  char buffer[1 << 16];
  return format_components(tables, 0, n, pc, buffer, [fd](const char* bytes, std::size_t size) {
    return write_all(fd, bytes, size);
  });
}

}  // namespace hueprep
