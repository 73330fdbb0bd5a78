// hueprep: prepares the colour indices of a five-band (u, g, r, i, z)
// photometric catalogue for a principal-component analysis.
//
// The run: take the catalogue name and the maximum colour error from the
// command line or ask for them, read the catalogue and select its objects,
// centre the four colour indices and form their covariance matrix, write the
// data file (var.dat) and print the averages and the matrix. Every failure
// prints one line on standard output, its reason on standard error, and exits
// with status 1; a wrong command line exits with status 2.
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "hueprep/analysis/principal_components.h"
#include "hueprep/analysis/statistics.h"
#include "hueprep/base/address_space_limit.h"
#include "hueprep/base/threads.h"
#include "hueprep/cli/answers.h"
#include "hueprep/cli/command_line.h"
#include "hueprep/numbers/free_format.h"
#include "hueprep/output/output_file.h"
#include "hueprep/output/plot/corner_plot.h"
#include "hueprep/output/report.h"
#include "hueprep/select/object_ids.h"
#include "hueprep/select/read_catalogue.h"
#include "hueprep/select/tables.h"

#ifndef HUEPREP_VERSION
#define HUEPREP_VERSION "unknown"
#endif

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
void put(std::FILE* out, std::string_view text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), out);
}

// "hueprep: NAME: reason" on standard error, after standard output so that
// the two read in order on one terminal.
void explain(std::string_view name, const char* reason) {
  std::fflush(stdout);
  std::fputs("hueprep: ", stderr);
  put(stderr, name);
  std::fprintf(stderr, ": %s\n", reason);
}

// A failure message: a free-form line, which starts with one blank.
int fail(std::string_view message, std::string_view name = {}, std::string_view tail = {}) {
  std::putchar(' ');
  put(stdout, message);
  put(stdout, name);
  put(stdout, tail);
  std::putchar('\n');
  return finish(1);
}

int fail_reading(std::string_view name, const char* reason) {
  const int status = fail("# hueprep: Error reading file ", name, ".");
  explain(name, reason);
  return status;
}

int fail_writing(const std::string& output, const char* reason) {
  const int status = fail("# hueprep: Error writing file ", output, ".");
  explain(output, reason);
  return status;
}

// A dialogue answer that could not be read: the input ended before it
// (`missing` says what was missing), the stream failed, or the answer is no
// number (`unreadable`).
int fail_answer(numbers::read_status got, const char* missing, const char* unreadable = nullptr) {
  const int error = std::ferror(stdin) ? errno : 0;
  const int status = fail("# hueprep: Error reading standard input.");
  std::string reason = missing + std::string(" (the input ended)");
  if (error != 0)
    reason = std::strerror(error);
  else if (got == numbers::read_status::error && unreadable != nullptr)
    reason = unreadable;
  explain("standard input", reason.c_str());
  return status;
}

// Shows a prompt before waiting for its answer, also on a pipe.
bool prompt(const char* text) {
  std::fputs(text, stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// The shortest decimal that reads back as `value`, as the user would write it.
std::string shortest(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

bool show_progress(progress_mode mode) {
  if (mode != progress_mode::automatic) return mode == progress_mode::on;
  const char* term = std::getenv("TERM");
  return ::isatty(STDERR_FILENO) == 1 && !(term != nullptr && std::strcmp(term, "dumb") == 0);
}

}  // namespace

static int run(int argc, char** argv) {
  command_line line;
  switch (parse_command_line(argc, argv, line)) {
    case command_action::run:
      break;
    case command_action::help:
      print_help(stdout);
      return finish(0);
    case command_action::version:
      std::puts("hueprep " HUEPREP_VERSION);
      return finish(0);
    case command_action::usage_error:
      return 2;
  }

  colour_tables tables(line.max_rows);
  if (!tables.reserved()) {
    std::fprintf(stderr, "hueprep: cannot reserve the tables for %lld rows: %s\n",
                 static_cast<long long>(line.max_rows), std::strerror(errno));
    return 1;
  }

  std::string name;
  if (line.catalogue) {
    name = *line.catalogue;
  } else {
    if (!prompt("# hueprep: Input filename of the Sloan DSS catalogue: \n")) return finish(1);
    const numbers::read_status got = cli::read_answer(stdin, name_size, name);
    if (got != numbers::read_status::ok) return fail_answer(got, "no catalogue name");
  }

  float max_error;
  if (line.max_error) {
    max_error = *line.max_error;
  } else {
    if (!prompt("# hueprep: Maximum magnitude error for 4 colour indices: \n")) return finish(1);
    const numbers::read_status got = numbers::read_reals(stdin, &max_error, 1);
    if (got != numbers::read_status::ok)
      return fail_answer(got, "no maximum error", "the maximum error is not a number");
  }

  // The data file's place is decided and tried before a long reading, not
  // after it.
  data_file data(line.output);
  if (!data.open()) return fail_writing(line.output, data.reason());
  // The --ids file, with the same care.
  std::optional<data_file> ids_file;
  std::optional<object_ids> ids;
  if (line.ids) {
    ids_file.emplace(*line.ids);
    if (!ids_file->open()) return fail_writing(*line.ids, ids_file->reason());
    ids.emplace(ids_file->descriptor());
  }
  std::optional<data_file> components_file, plot_file;
  if (line.components) {
    components_file.emplace(*line.components);
    if (!components_file->open()) return fail_writing(*line.components, components_file->reason());
  }
  if (line.plot) {
    plot_file.emplace(*line.plot);
    if (!plot_file->open()) return fail_writing(*line.plot, plot_file->reason());
    const char* why;
    if (!load_plot_libraries(why)) return fail_writing(*line.plot, why);
  }
  // The plot's canvas is made while the catalogue is read.
  std::optional<plot_canvas> canvas;
  plot_format format = plot_format::png;
  auto prepare_canvas = [&canvas, &format] {
    try {
      canvas.emplace(format);
    } catch (const std::bad_alloc&) {  // no canvas: the plot fails when it is drawn
    }
  };
  side_thread plotting_prepared;
  if (line.plot) {
    plot_format_of(*line.plot, format);
    plotting_prepared.run(prepare_canvas);
  }

  const bool from_stdin = line.catalogue && name == "-";
  const int fd = from_stdin ? STDIN_FILENO : open_catalogue(name);
  if (fd < 0) return fail_reading(name, std::strerror(errno));
  struct stat catalogue_file;
  if (::fstat(fd, &catalogue_file) == 0) {
    const char* destroys = "the catalogue itself: writing the data file would destroy it";
    const std::pair<const data_file*, const std::string*> outputs[] = {
        {&data, &line.output},
        {ids_file ? &*ids_file : nullptr, line.ids ? &*line.ids : nullptr},
        {components_file ? &*components_file : nullptr,
         line.components ? &*line.components : nullptr},
        {plot_file ? &*plot_file : nullptr, line.plot ? &*line.plot : nullptr}};
    for (const auto& [file, file_name] : outputs) {
      if (file != nullptr && file->overwrites(catalogue_file)) {
        if (!from_stdin) ::close(fd);
        return fail_writing(*file_name, destroys);
      }
    }
  }
  catalogue_counts counts;
  reading_options options;
  options.on_bad_line = line.on_bad_line;
  options.format = line.format;
  options.columns = line.columns ? &*line.columns : nullptr;
  options.hdu = line.hdu;
  options.terminal = show_progress(line.progress) ? stderr : nullptr;
  options.ids = ids ? &*ids : nullptr;
  options.id_column = line.id_column ? &*line.id_column : nullptr;
  options.named_fits = fits_name(name);
  const catalogue_outcome outcome = read_catalogue(fd, max_error, tables, counts, options);
  if (!from_stdin) ::close(fd);
  switch (outcome.status) {
    case catalogue_status::read:
      break;
    case catalogue_status::read_failed:
      return fail_reading(name, outcome.reason.c_str());
    case catalogue_status::columns_unknown:
      std::fflush(stdout);
      std::fputs("hueprep: ", stderr);
      put(stderr, name);
      std::fprintf(stderr, ": %s\nTry 'hueprep --help' for more information.\n",
                   outcome.reason.c_str());
      return finish(2);
    case catalogue_status::bad_line: {
      const std::string reason = std::string(outcome.unit) + " " +
                                 std::to_string(outcome.first_bad_line) + ": " +
                                 outcome.bad_line_reason;
      return fail_reading(name, reason.c_str());
    }
    case catalogue_status::too_many: {
      const int status = fail("# hueprep: Too many selected objects: the tables hold " +
                              std::to_string(tables.rows) + " rows.");
      std::fprintf(stderr,
                   "hueprep: %lld objects pass a maximum error of %s; give a smaller maximum "
                   "error, or --max-rows %lld or more\n",
                   static_cast<long long>(counts.selected), shortest(max_error).c_str(),
                   static_cast<long long>(counts.selected));
      return status;
    }
  }
  print_summary(stdout, counts.read, counts.selected, name);
  // Where progress is shown, the columns a table was read by are named.
  if (options.terminal != nullptr && !outcome.columns.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "hueprep: columns %s\n", outcome.columns.c_str());
  }
  if (outcome.stopped_early) {
    std::fflush(stdout);
    std::fprintf(stderr, "hueprep: warning: reading stopped at %s %lld of ", outcome.unit,
                 static_cast<long long>(outcome.first_bad_line));
    put(stderr, name);
    std::fprintf(stderr, ": %s; the rest of the file was not read\n",
                 outcome.bad_line_reason.c_str());
  } else if (outcome.bad_lines != 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "hueprep: warning: skipped %lld %s%s of ",
                 static_cast<long long>(outcome.bad_lines), outcome.unit,
                 outcome.bad_lines == 1 ? "" : "s");
    put(stderr, name);
    if (std::strcmp(outcome.unit, "line") == 0)
      std::fprintf(stderr, " whose %s, the first at line %lld\n", outcome.bad_line_reason.c_str(),
                   static_cast<long long>(outcome.first_bad_line));
    else
      std::fprintf(stderr, " that could not be read, the first at %s %lld: %s\n", outcome.unit,
                   static_cast<long long>(outcome.first_bad_line), outcome.bad_line_reason.c_str());
  }
  if (!outcome.notice.empty()) {
    std::fflush(stdout);
    std::fputs("hueprep: warning: ", stderr);
    put(stderr, name);
    std::fprintf(stderr, ": %s\n", outcome.notice.c_str());
  }
  if (outcome.empty) {
    std::fflush(stdout);
    std::fputs("hueprep: warning: ", stderr);
    put(stderr, name);
    std::fputs(": the catalogue is empty; no object was selected\n", stderr);
  } else if (counts.selected == 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "hueprep: warning: no object was selected (maximum error %s)\n",
                 shortest(max_error).c_str());
  }

  double avg[4], cov[4][4];
  centre_colours(tables.colours, counts.selected, avg);

  // The covariances, their principal axes, the components and the plot are
  // made on a second thread while var.dat is written: all of them only
  // read the centred tables.
  principal_components pc;
  std::string side_file, side_why;  // which file failed there, and why
  auto side_work = [&] {
    covariances(tables.colours, counts.selected, cov);
    pc = principal_axes(cov);
    if (components_file &&
        !write_components(components_file->descriptor(), tables, counts.selected, pc)) {
      side_file = *line.components;
      side_why = std::strerror(errno);
      return;
    }
    if (!plot_file) return;
    plotting_prepared.wait();
    try {
      if (!canvas) throw std::bad_alloc();  // its making ran out of memory
      const plot_data drawn{&tables,
                            counts.selected,
                            avg,
                            cov,
                            &pc,
                            name + " \xe2\x80\x94 " + std::to_string(counts.selected) +
                                " selected, maximum error " + shortest(max_error)};
      std::string why;
      if (!draw_corner_plot(plot_file->descriptor(), *canvas, drawn, why)) {
        side_file = *line.plot;
        side_why = why.empty() ? "cannot draw the plot" : why;
      }
    } catch (const std::bad_alloc&) {
      side_file = *line.plot;
      side_why = std::strerror(ENOMEM);
    }
  };
  side_thread side;
  side.run(side_work);  // without a second thread: first, in turn

  // The data file may be standard output itself: what the run has printed
  // goes first.
  std::fflush(stdout);
  const bool written =
      write_var_dat(data.descriptor(), tables, counts.selected,
                    data.new_file() ? var_dat_writes::in_two_halves : var_dat_writes::in_order);
  const int write_error = errno;
  side.wait();
  if (!written) return fail_writing(line.output, std::strerror(write_error));
  if (!side_file.empty()) return fail_writing(side_file, side_why.c_str());
  // Every file whole before any replaces its old one.
  if (ids && !ids->flush()) return fail_writing(*line.ids, std::strerror(errno));
  if (!data.commit()) return fail_writing(line.output, data.reason());
  if (components_file && !components_file->commit())
    return fail_writing(*line.components, components_file->reason());
  if (plot_file && !plot_file->commit()) return fail_writing(*line.plot, plot_file->reason());
  if (ids_file && !ids_file->commit()) return fail_writing(*line.ids, ids_file->reason());
  print_report(stdout, avg, cov);
  if (line.pca) print_components(stdout, pc);
  return finish(0);
}

int main(int argc, char** argv) {
  adapt_to_address_space_limit();
  // Memory that cannot be had where no step of the run says what failed
  // (the command line, the dialogue): the run unwinds, which removes its
  // temporary files, and ends as a failure.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fprintf(stderr, "hueprep: %s\n", std::strerror(ENOMEM));
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "hueprep: %s\n", e.what());
  }
  return finish(1);
}
