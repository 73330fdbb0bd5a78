// hueprep: prepares the colour indices of a five-band (u, g, r, i, z)
// photometric catalogue for a principal-component analysis.
//
// The order of the run: take the catalogue name and the maximum colour
// error from the command line or ask for them; open every output file;
// read the catalogue and select its objects; centre the four colour
// indices; write var.dat while the covariances, the principal components
// and the plot are made beside it; print the report; and only then, with
// everything written, put each output file in place. Failures and
// warnings are worded in cli/messages.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "hueprep/analysis/principal_components.h"
#include "hueprep/analysis/statistics.h"
#include "hueprep/base/address_space_limit.h"
#include "hueprep/base/cpus.h"
#include "hueprep/base/standard_streams.h"
#include "hueprep/base/threads.h"
#include "hueprep/cli/answers.h"
#include "hueprep/cli/catalogue_names.h"
#include "hueprep/cli/command_line.h"
#include "hueprep/cli/messages.h"
#include "hueprep/cli/open_catalogues.h"
#include "hueprep/cli/outputs.h"
#include "hueprep/output/output_file.h"
#include "hueprep/output/plot/corner_plot.h"
#include "hueprep/output/report.h"
#include "hueprep/output/selection_table.h"
#include "hueprep/select/object_ids.h"
#include "hueprep/select/read_catalogue.h"
#include "hueprep/select/read_survey.h"
#include "hueprep/select/tables.h"

#ifndef HUEPREP_VERSION
#define HUEPREP_VERSION "unknown"
#endif

namespace {

using namespace hueprep;
using namespace hueprep::plot;
using cli::command_action;
using cli::command_line;
using cli::fail_writing;
using cli::finish;
using cli::output;
using cli::outputs;

constexpr int name_size = 255;

// Shows a prompt before waiting for its answer, also on a pipe.
bool prompt(const char* text) {
  std::fputs(text, stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// What is made beside var.dat from the centred tables: the covariances,
// their principal axes, the components file and the plot.
struct analysis {
  double cov[4][4];
  principal_components pc;
  const output* failed = nullptr;  // the file that could not be written, and why
  std::string why;
};

analysis analyse(const colour_tables& tables, std::int64_t rows, const double avg[4],
                 const outputs& files, plot_canvas* canvas, const std::string& title,
                 selection_table* table, bool projections) {
  analysis result;
  covariances(tables.colours, rows, result.cov);
  result.pc = principal_axes(result.cov);
  if (files.components &&
      !write_components(files.components->file.descriptor(), tables, rows, result.pc)) {
    result.failed = files.components;
    result.why = std::strerror(errno);
    return result;
  }
  if (files.table) {
    if (projections) table->pc = &result.pc;
    if (!write_table(files.table->file.descriptor(), *table, files.table->name, result.why)) {
      result.failed = files.table;
      return result;
    }
  }
  if (!files.plot) return result;
  try {
    if (canvas == nullptr) throw std::bad_alloc();  // its making ran out of memory
    const plot_data drawn{&tables, rows, avg, result.cov, &result.pc, title};
    if (!draw_corner_plot(files.plot->file.descriptor(), *canvas, drawn, result.why)) {
      result.failed = files.plot;
      if (result.why.empty()) result.why = "cannot draw the plot";
    }
  } catch (const std::bad_alloc&) {
    result.failed = files.plot;
    result.why = std::strerror(ENOMEM);
  }
  return result;
}

}  // namespace

static int run(int argc, char** argv) {
  command_line line;
  switch (cli::parse_command_line(argc, argv, line)) {
    case command_action::run:
      break;
    case command_action::help:
      cli::print_help(stdout);
      return finish(0);
    case command_action::version:
      std::puts("hueprep " HUEPREP_VERSION);
      return finish(0);
    case command_action::usage_error:
      return 2;
  }

  // One thread is one: no thread beside it decompresses, writes or
  // analyses.
  const unsigned threads = line.threads != 0 ? line.threads : usable_cpus();
  const bool one_thread = threads == 1;

  colour_tables tables(line.max_rows);
  if (!tables.reserved()) {
    std::fprintf(stderr, "hueprep: cannot reserve the tables for %lld rows: %s\n",
                 static_cast<long long>(line.max_rows), std::strerror(errno));
    return 1;
  }

  std::vector<std::string> names;
  bool stdin_answered = false;  // a question was answered on standard input
  if (!line.catalogues.empty() || line.files_from) {
    std::string failed, why;
    if (!cli::gather_catalogues(line, names, failed, why))
      return cli::fail_reading(failed, why.c_str());
  } else {
    std::string name;
    if (!prompt("# hueprep: Input filename of the Sloan DSS catalogue: \n")) return finish(1);
    const numbers::read_status got = cli::read_answer(stdin, name_size, name);
    if (got != numbers::read_status::ok) return cli::fail_answer(got, "no catalogue name");
    names.push_back(name);
    stdin_answered = true;
  }

  float max_error;
  if (line.max_error) {
    max_error = *line.max_error;
  } else {
    if (!prompt("# hueprep: Maximum magnitude error for 4 colour indices: \n")) return finish(1);
    const numbers::read_status got = numbers::read_reals(stdin, &max_error, 1);
    if (got != numbers::read_status::ok)
      return cli::fail_answer(got, "no maximum error", "the maximum error is not a number");
    stdin_answered = true;
  }

  // Every output's place is decided and tried before a long reading, not
  // after it.
  outputs files = cli::asked_outputs(line);
  if (const int status = cli::open_outputs(files); status != 0) return status;
  // The table keeps where each object stands, whether or not --ids writes
  // it too.
  std::optional<object_ids> ids;
  object_places places;
  if (files.ids || files.table)
    ids.emplace(files.ids ? files.ids->file.descriptor() : -1, files.table ? &places : nullptr);
  // The plot's libraries are loaded only for a plot, and its canvas is
  // made while the catalogue is read.
  std::optional<plot_canvas> canvas;
  plot_format format = plot_format::png;
  auto prepare_canvas = [&canvas, &format] {
    try {
      canvas.emplace(format);
    } catch (const std::bad_alloc&) {  // no canvas: the plot fails when it is drawn
    }
  };
  side_thread plotting_prepared;
  if (files.plot) {
    const char* why;
    if (!load_plot_libraries(why)) return fail_writing(files.plot->name, why);
    plot_format_of(files.plot->name, format);
    if (one_thread)
      prepare_canvas();
    else
      plotting_prepared.run(prepare_canvas);
  }

  if (files.table) {
    const char* why;
    if (!prepare_table(files.table->name, why)) return fail_writing(files.table->name, why);
  }

  // Every catalogue is opened before the long reading: a name that names
  // no file, or one that an output would overwrite, fails the run first.
  std::vector<survey_catalogue> catalogues;
  if (const int status = cli::open_catalogues(line, names, files, catalogues, stdin_answered);
      status != 0)
    return status;
  catalogue_counts counts;
  survey_options options;
  reading_options& reading = options.reading;
  cli::ask_reading(line, reading);
  reading.ids = ids ? &*ids : nullptr;
  options.threads = threads;
  reading.side_threads = !one_thread;
  options.part_size = line.part_size;
  options.terminal = cli::progress_shown(line.progress) ? stderr : nullptr;
  // Columns found by name, not named by the user, are named to the user
  // before a long reading, where a wrong choice can still be stopped; of
  // many catalogues, when they change.
  options.columns_chosen = cli::columns_teller(names, catalogues);
  const catalogue_outcome outcome = read_survey(catalogues, max_error, tables, counts, options);
  cli::close_catalogues(catalogues);
  if (const int status = cli::tell_reading(outcome, counts, names, max_error, tables.rows);
      status >= 0)
    return status;

  double avg[4];
  centre_colours(tables.colours, counts.selected, avg);

  // Any output may be standard output itself: what the run has printed
  // goes first, before the side work writes the components, the table or
  // the plot.
  std::fflush(stdout);
  // The covariances, their principal axes, the components and the plot are
  // made on a second thread while var.dat is written: all of them only
  // read the centred tables.
  const std::string title = cli::plot_title(names, counts.selected, max_error);
  std::optional<analysis> side;
  selection_table table{&tables, counts.selected, avg, &places, &names};
  table.two_threads = !one_thread;
  auto side_work = [&] {
    plotting_prepared.wait();
    side.emplace(analyse(tables, counts.selected, avg, files, canvas ? &*canvas : nullptr, title,
                         &table, line.pca || line.components));
  };
  side_thread beside;
  // An output written in place onto var.dat's own stream (standard output
  // under two names) is written before it, as on one thread, never at
  // once with it.
  if (one_thread || files.data_stream_shared())
    side_work();
  else
    beside.run(side_work);  // without a second thread: first, in turn

  const output_file& data = files.data->file;
  const bool written = write_var_dat(
      data.descriptor(), tables, counts.selected,
      data.new_file() && !one_thread ? var_dat_writes::in_two_halves : var_dat_writes::in_order);
  const int write_error = errno;
  beside.wait();
  if (!written) return fail_writing(files.data->name, std::strerror(write_error));
  if (side->failed != nullptr) return fail_writing(side->failed->name, side->why.c_str());
  if (ids && !ids->flush()) return fail_writing(files.ids->name, std::strerror(errno));
  print_report(stdout, avg, side->cov);
  if (line.pca) print_components(stdout, side->pc);
  // Everything is written, standard output too, before any file replaces
  // its old one: a run that fails leaves every old file as it was.
  if (!cli::stdout_written()) return 1;
  if (const int status = cli::commit_outputs(files); status != 0) return status;
  return finish(0);
}

int main(int argc, char** argv) {
  hold_standard_descriptors();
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
