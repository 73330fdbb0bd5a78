// hueprep: prepares the colour indices of a five-band (u, g, r, i, z)
// photometric catalogue for a principal-component analysis.
//
// The run: ask for the catalogue name and the maximum colour error, read the
// catalogue and select its objects, centre the four colour indices and form
// their covariance matrix, write var.dat and print the averages and the
// matrix. Every failure prints one line and exits with status 1.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "hueprep/catalogue.h"
#include "hueprep/outputs.h"
#include "hueprep/statistics.h"
#include "hueprep/tables.h"
#include "hueprep/text/fields.h"
#include "hueprep/text/free_format.h"
#include "hueprep/text/length.h"
#include "hueprep/text/lines.h"

namespace {

using namespace hueprep;

constexpr int name_size = 255;

// Ends the run. Whatever standard output could not take turns the run into
// a failure, reported where it can still be seen.
int finish(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs(" # hueprep: Error writing standard output.\n", stderr);
    return 1;
  }
  return status;
}

// Writes text that may hold any byte, NUL included.
void put(std::string_view text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
}

// A failure message: a free-form line, which starts with one blank.
int fail(std::string_view message, std::string_view name = {}, std::string_view tail = {}) {
  std::putchar(' ');
  put(message);
  put(name);
  put(tail);
  std::putchar('\n');
  return finish(1);
}

// Shows a prompt before waiting for its answer, also on a pipe.
bool prompt(const char* text) {
  std::fputs(text, stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

void print_summary(const catalogue_counts& counts, std::string_view name) {
  char read[7], selected[7];
  text::put_int(read, counts.read, 7);
  text::put_int(selected, counts.selected, 7);
  put("# hueprep: Read ");
  put({read, sizeof read});
  put(" records from ");
  put(name);
  put(", selected ");
  put({selected, sizeof selected});
  put(".\n");
}

}  // namespace

int main() {
  // Aligned to a huge page and advised to use them: the tables would
  // otherwise be faulted in 4 KB at a time as objects are selected.
  alignas(huge_page) static colour_tables tables;
  ::madvise(&tables, sizeof tables, MADV_HUGEPAGE);

  if (!prompt("# hueprep: Input filename of the Sloan DSS catalogue: \n")) return finish(1);
  char name_text[name_size];
  if (text::read_line(stdin, name_text, name_size) != text::read_status::ok)
    return fail("# hueprep: Error reading standard input.");
  // Trailing blanks are padding; leading blanks belong to the name.
  const std::string_view name(name_text, static_cast<std::size_t>(text::length(name_text, name_size)));

  if (!prompt("# hueprep: Maximum magnitude error for 4 colour indices: \n")) return finish(1);
  float max_error;
  if (text::read_reals(stdin, &max_error, 1) != text::read_status::ok)
    return fail("# hueprep: Error reading standard input.");

  catalogue_counts counts;
  // Progress of a long reading goes to standard error, if a person sees it.
  std::FILE* terminal = ::isatty(STDERR_FILENO) == 1 ? stderr : nullptr;
  switch (read_catalogue(name, max_error, tables, counts, terminal)) {
    case catalogue_status::read:
      break;
    case catalogue_status::cannot_open:
    case catalogue_status::read_failed:
      return fail("# hueprep: Error reading file ", name, ".");
    case catalogue_status::too_many:
      return fail("# hueprep: Too many selected objects: the tables hold 300000 rows.");
  }
  print_summary(counts, name);

  double avg[4], cov[4][4];
  centre_colours(tables.var, counts.selected, avg);
  covariances(tables.var, counts.selected, cov);

  if (!write_var_dat(tables, counts.selected)) return fail("# hueprep: Error writing file var.dat.");
  print_report(stdout, avg, cov);
  return finish(0);
}
