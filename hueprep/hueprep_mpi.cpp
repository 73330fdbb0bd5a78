// hueprep-mpi: hueprep's run across the ranks of an MPI job (a cluster's
// nodes under Slurm, or the cores of one machine under mpirun), printing
// and writing what hueprep does on one machine, byte for byte.
//
// The order of the run, on every rank: take the answers from the command
// line (no dialogue: a job has no one to ask); rank 0 opens every output
// file and every catalogue, as hueprep does, and tells the others what it
// found; the ranks read the survey's parts, each a run of them in order on
// its own threads, the join's place relayed from rank to rank; the
// selected rows stay on their rank. The sums of the averages, then of the
// covariances, are relayed in row order the same way; each rank writes its
// rows of var.dat, --ids and --components at their offsets; rank 0 takes
// every rank's rows for the table of the selection and the plot, writes
// and draws them, prints the report and, once every rank has succeeded,
// puts each file in place. Every decision is taken together: a failure on any rank
// ends every rank, with the first failing rank's message.
#include <fcntl.h>
#include <mpi.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hueprep/analysis/principal_components.h"
#include "hueprep/analysis/statistics.h"
#include "hueprep/base/address_space_limit.h"
#include "hueprep/base/byte_record.h"
#include "hueprep/base/cpus.h"
#include "hueprep/base/standard_streams.h"
#include "hueprep/cli/catalogue_names.h"
#include "hueprep/cli/command_line.h"
#include "hueprep/cli/messages.h"
#include "hueprep/cli/open_catalogues.h"
#include "hueprep/cli/outputs.h"
#include "hueprep/mpi/job.h"
#include "hueprep/mpi/ordered_file.h"
#include "hueprep/mpi/relay.h"
#include "hueprep/mpi/shared_reading.h"
#include "hueprep/output/output_file.h"
#include "hueprep/output/plot/corner_plot.h"
#include "hueprep/output/replacement_file.h"
#include "hueprep/output/report.h"
#include "hueprep/output/selection_table.h"
#include "hueprep/select/object_ids.h"
#include "hueprep/select/object_places.h"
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

// The message tags of the files written in rank order, and of the rows sent
// to rank 0 for the plot and the table.
enum tags : int { var_dat_tag = 10, ids_tag, components_tag, rows_tag };

// Which rank met a failure, after the failure's own lines.
void tell_rank(int rank, const mpi::job& on) {
  std::fflush(stdout);
  std::fprintf(stderr, "hueprep-mpi: the failure was met on rank %d of %d\n", rank, on.size);
}

// Rank 0's `status` on every rank: where rank 0 alone decides.
int rank0_status(const mpi::job& on, int status) {
  mpi::broadcast(on, &status, sizeof status, 0);
  return status;
}

// The run's outputs, opened by rank 0, and each one's temporary name,
// which every rank writes into (empty: written in place, by rank 0) and the
// others watch, to remove it when a signal ends them first.
struct job_outputs : outputs {
  std::vector<std::string> temporary;
  std::vector<std::unique_ptr<watched_temporary>> watched;
  const std::string& temporary_of(const output* out) const {
    return temporary[static_cast<std::size_t>(index(out))];
  }
};

// Writes this rank's bytes of `out`, from `offset` on, as `produce` hands
// them to the sink it is given: the step, agreed by every rank.
template <class Produce>
mpi::step write_in_order(const mpi::job& on, const job_outputs& files, output* out,
                         std::uint64_t offset, int tag, Produce produce) {
  const int fd = on.first() ? out->file.descriptor() : -1;
  mpi::ordered_file file(on, files.temporary_of(out), fd, offset, tag);
  produce([&file](const char* bytes, std::size_t size) { return file.put(bytes, size); });
  const int error = file.finish();
  return mpi::agree(on, {error != 0 ? 1 : 0, files.index(out), error});
}

// A failure to write output `what`, agreed: told by rank 0.
int fail_step(const mpi::job& on, const outputs& files, const mpi::step& step) {
  if (!on.first()) return step.status;
  const output* out = files.all[static_cast<std::size_t>(step.what)].get();
  fail_writing(out->name, std::strerror(step.error));
  tell_rank(step.rank, on);
  return step.status;
}

// Rows [first, end) of `column` (colours or errors) between a rank and
// rank 0, in messages of MPI's int count.
void send_rows(float (*column)[4], std::int64_t first, std::int64_t end) {
  constexpr std::int64_t rows_a_message = INT_MAX / sizeof column[0];
  for (std::int64_t k = first; k < end; k += rows_a_message) {
    const std::int64_t n = std::min(rows_a_message, end - k);
    MPI_Send(column[k], static_cast<int>(n * 4), MPI_FLOAT, 0, rows_tag, MPI_COMM_WORLD);
  }
}
void receive_rows(float (*column)[4], std::int64_t first, std::int64_t end, int from) {
  constexpr std::int64_t rows_a_message = INT_MAX / sizeof column[0];
  for (std::int64_t k = first; k < end; k += rows_a_message) {
    const std::int64_t n = std::min(rows_a_message, end - k);
    MPI_Recv(column[k], static_cast<int>(n * 4), MPI_FLOAT, from, rows_tag, MPI_COMM_WORLD,
             MPI_STATUS_IGNORE);
  }
}

// Sends this rank's rows [first, end) of the colours to rank 0, which
// takes every rank's into its own tables: the plot is drawn there, and the
// table of the selection written, for which the errors and the objects'
// places come too (`places` not null).
void gather_rows(const mpi::job& on, colour_tables& tables, std::int64_t first, std::int64_t end,
                 object_places* places) {
  if (!on.first()) {
    std::int64_t range[2] = {first, end};
    MPI_Send(range, 2, MPI_INT64_T, 0, rows_tag, MPI_COMM_WORLD);
    send_rows(tables.colours, first, end);
    if (places) {
      send_rows(tables.errors, first, end);
      mpi::send(places->to_bytes(), 0, rows_tag);
    }
    return;
  }
  for (int from = 1; from < on.size; ++from) {
    std::int64_t range[2];
    MPI_Recv(range, 2, MPI_INT64_T, from, rows_tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    receive_rows(tables.colours, range[0], range[1], from);
    if (places) {
      receive_rows(tables.errors, range[0], range[1], from);
      if (!places->append_bytes(mpi::receive(from, rows_tag)))
        throw std::runtime_error("the places of rank " + std::to_string(from) +
                                 "'s rows came cut short");
    }
  }
}

// What each catalogue is, as bytes: whether it is a regular file, its size,
// and a HATS catalogue's partitions, their paths and sizes; and the
// catalogues of `names` such bytes describe (false when they are not whole).
std::string catalogue_kinds(const std::vector<survey_catalogue>& catalogues) {
  byte_writer out;
  for (const survey_catalogue& catalogue : catalogues) {
    out.put(catalogue.regular);
    out.put(catalogue.size);
    out.put(static_cast<std::uint64_t>(catalogue.partitions.size()));
    for (const auto& partition : catalogue.partitions) {
      out.put(partition.size);
      out.put(partition.path);
    }
  }
  return std::move(out.bytes);
}
bool take_catalogue_kinds(std::string_view kinds, const std::vector<std::string>& names,
                          std::vector<survey_catalogue>& catalogues) {
  byte_reader in(kinds);
  catalogues.assign(names.size(), {});
  for (std::size_t c = 0; c < names.size() && in.ok(); ++c) {
    survey_catalogue& catalogue = catalogues[c];
    catalogue.name = names[c];
    std::uint64_t partitions = 0;
    in.get(catalogue.regular);
    in.get(catalogue.size);
    in.get(partitions);
    for (std::uint64_t k = 0; k < partitions && in.ok(); ++k) {
      auto& partition = catalogue.partitions.emplace_back();
      in.get(partition.size);
      in.get(partition.path);
    }
  }
  return in.whole();
}

// The names joined by NUL, which no file name holds, and apart again.
std::string joined_names(const std::vector<std::string>& names) {
  std::string all;
  for (const std::string& name : names) all += name + '\0';
  return all;
}
std::vector<std::string> split_names(const std::string& all) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = all.find('\0', at);
    names.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

}  // namespace

static int run(int argc, char** argv, const mpi::job& on) {
  command_line line;
  switch (cli::parse_command_line(argc, argv, line)) {
    case command_action::run:
      break;
    case command_action::help:
      cli::print_help(stdout);
      return finish(0);
    case command_action::version:
      std::puts("hueprep-mpi " HUEPREP_VERSION);
      return finish(0);
    case command_action::usage_error:
      return 2;
  }
  if ((line.catalogues.empty() && !line.files_from) || !line.max_error) {
    std::fputs(
        "hueprep-mpi: give the catalogues and MAX_ERROR on the command line: the ranks of a job "
        "ask no questions\nTry 'hueprep --help' for more information.\n",
        stderr);
    return 2;
  }
  const float max_error = *line.max_error;
  const unsigned threads = line.threads != 0 ? line.threads : usable_cpus();

  colour_tables tables(line.max_rows);
  const int reserve_error = errno;
  if (mpi::agree(on, {tables.reserved() ? 0 : 1, 0, reserve_error}).status != 0) {
    if (on.first())
      std::fprintf(stderr, "hueprep: cannot reserve the tables for %lld rows: %s\n",
                   static_cast<long long>(line.max_rows), std::strerror(reserve_error));
    return 1;
  }

  // Rank 0 finds the catalogues, opens the outputs and the catalogues, as
  // hueprep does, and says so first when one fails.
  std::vector<std::string> names;
  int status = 0;
  if (on.first()) {
    std::string failed, why;
    if (!cli::gather_catalogues(line, names, failed, why))
      status = cli::fail_reading(failed, why.c_str());
  }
  if ((status = rank0_status(on, status)) != 0) return status;
  std::string all_names = joined_names(names);
  mpi::broadcast(on, all_names, 0);
  names = split_names(all_names);

  job_outputs files{cli::asked_outputs(line), {}, {}};
  std::optional<plot_canvas> canvas;
  if (on.first()) {
    status = cli::open_outputs(files);
    if (status == 0 && files.plot) {
      const char* why;
      plot_format format = plot_format::png;
      if (!load_plot_libraries(why)) {
        status = fail_writing(files.plot->name, why);
      } else {
        plot_format_of(files.plot->name, format);
        try {
          canvas.emplace(format);
        } catch (const std::bad_alloc&) {  // no canvas: the plot fails when it is drawn
        }
      }
    }
    if (status == 0 && files.table) {
      const char* why;
      if (!prepare_table(files.table->name, why)) status = fail_writing(files.table->name, why);
    }
  }
  if ((status = rank0_status(on, status)) != 0) return status;
  // The other ranks write into rank 0's temporary files, and remove them
  // too when a signal ends them first.
  files.temporary.resize(files.all.size());
  files.watched.resize(files.all.size());
  for (std::size_t k = 0; k < files.all.size(); ++k) {
    std::string& temporary = files.temporary[k];
    if (on.first()) temporary = files.all[k]->file.temporary_name();
    mpi::broadcast(on, temporary, 0);
    if (!on.first() && !temporary.empty())
      files.watched[k] = std::make_unique<watched_temporary>(temporary);
  }

  // Rank 0 opens every catalogue before the long reading, as hueprep does;
  // the others learn what each is (a regular file, its size, a HATS
  // catalogue's partitions), so that every rank cuts the same parts.
  std::vector<survey_catalogue> catalogues;
  if (on.first()) status = cli::open_catalogues(line, names, files, catalogues);
  if ((status = rank0_status(on, status)) != 0) return status;
  std::string kinds = on.first() ? catalogue_kinds(catalogues) : std::string();
  mpi::broadcast(on, kinds, 0);
  if (!on.first() && !take_catalogue_kinds(kinds, names, catalogues))
    throw std::runtime_error("the catalogues' kinds came from rank 0 cut short");

  // Each rank's --ids lines wait in memory until their offset is known;
  // the table keeps where each object stands, whether or not --ids writes
  // it too.
  int ids_fd = -1;
  std::optional<object_ids> ids;
  object_places places;
  if (files.ids) {
    ids_fd = ::memfd_create("hueprep-ids", MFD_CLOEXEC);
    if (mpi::agree(on, {ids_fd < 0 ? 1 : 0, files.index(files.ids), errno}).status != 0)
      return on.first() ? fail_writing(files.ids->name, std::strerror(errno)) : 1;
  }
  if (files.ids || files.table) ids.emplace(ids_fd, files.table ? &places : nullptr);

  catalogue_counts counts;
  survey_options options;
  reading_options& reading = options.reading;
  cli::ask_reading(line, reading);
  reading.ids = ids ? &*ids : nullptr;
  options.threads = threads;
  reading.side_threads = threads > 1;
  options.part_size = line.part_size;
  // Columns found by name are told by rank 0, which checks every catalogue
  // as each rank does.
  if (on.first()) options.columns_chosen = cli::columns_teller(names, catalogues);
  // Rank 0 shows one progress line for the whole job, where hueprep would
  // show one.
  int shown = on.first() && cli::progress_shown(line.progress);
  mpi::broadcast(on, &shown, sizeof shown, 0);
  options.terminal = on.first() && shown ? stderr : nullptr;
  mpi::shared_reading share(on, threads, shown != 0);
  options.share = &share;
  const catalogue_outcome outcome = read_survey(catalogues, max_error, tables, counts, options);
  cli::close_catalogues(catalogues);
  if (on.first()) {
    status = cli::tell_reading(outcome, counts, names, max_error, tables.rows);
    if (status == 1 && share.ended_on >= 0) tell_rank(share.ended_on, on);
  }
  if ((status = rank0_status(on, status)) >= 0) return status;
  status = 0;

  // The sums in row order, relayed: the averages, then the covariances of
  // the rows centred.
  const std::int64_t first = share.first_row, end = share.end_row;
  colour_sums colour_sum;
  mpi::relay_colour_sums(on, tables.colours, first, end, colour_sum);
  double avg[4];
  averages(colour_sum, counts.selected, avg);
  subtract_averages(tables.colours, first, end, avg);
  product_sums product_sum;
  mpi::relay_product_sums(on, tables.colours, first, end, product_sum);
  double cov[4][4];
  covariances_of(product_sum, counts.selected, cov);
  const principal_components pc = principal_axes(cov);

  // The data file may be standard output itself: what the run has printed
  // goes first.
  std::fflush(stdout);
  // var.dat, then each rank's --ids lines after those of the ranks before
  // it: 0, or the failure's status.
  auto write_data_and_ids = [&]() -> int {
    const std::string_view header = var_dat_header();
    const std::uint64_t row_bytes = row_line_size + 1;
    mpi::step wrote = write_in_order(
        on, files, files.data,
        on.first() ? 0 : header.size() + static_cast<std::uint64_t>(first) * row_bytes, var_dat_tag,
        [&](const byte_sink& put) {
          if (on.first() && !put(header.data(), header.size())) return;
          put_rows(tables, first, end, put);
        });
    if (wrote.status != 0) return fail_step(on, files, wrote);
    if (!files.ids) return 0;
    const bool flushed = ids->flush();
    const off_t size = flushed ? ::lseek(ids_fd, 0, SEEK_END) : -1;
    if (size < 0) {
      wrote = mpi::agree(on, {1, files.index(files.ids), errno});
    } else {
      const std::uint64_t offset = mpi::sum_before(on, static_cast<std::uint64_t>(size));
      wrote = write_in_order(on, files, files.ids, offset, ids_tag, [&](const byte_sink& put) {
        char buffer[1 << 16];
        for (off_t at = 0; at < size;) {
          const ssize_t n = ::pread(ids_fd, buffer, sizeof buffer, at);
          if (n <= 0 || !put(buffer, static_cast<std::size_t>(n))) return;
          at += n;
        }
      });
    }
    return wrote.status != 0 ? fail_step(on, files, wrote) : 0;
  };
  // Another output written in place onto var.dat's own stream (standard
  // output under two names) goes before var.dat, as hueprep writes it: the
  // components, the table and the plot, then var.dat and the --ids lines.
  // Rank 0 alone opened the outputs, and knows.
  int data_stream_shared = on.first() && files.data_stream_shared();
  mpi::broadcast(on, &data_stream_shared, sizeof data_stream_shared, 0);
  if (!data_stream_shared && (status = write_data_and_ids()) != 0) return status;
  if (files.components) {
    const mpi::step wrote = write_in_order(
        on, files, files.components,
        static_cast<std::uint64_t>(first) * static_cast<std::uint64_t>(components_line_size),
        components_tag, [&](const byte_sink& put) { put_components(tables, first, end, pc, put); });
    if (wrote.status != 0) return fail_step(on, files, wrote);
  }

  // The table and the plot, from every rank's rows: rank 0's.
  if (files.plot || files.table)
    gather_rows(on, tables, first, end, files.table ? &places : nullptr);
  if (on.first()) {
    if (files.table) {
      selection_table table{&tables, counts.selected, avg, &places, &names};
      table.two_threads = threads > 1;
      if (line.pca || line.components) table.pc = &pc;
      std::string why;
      if (!write_table(files.table->file.descriptor(), table, files.table->name, why)) {
        status = fail_writing(files.table->name, why.c_str());
        tell_rank(0, on);
      }
    }
    if (status == 0 && files.plot) {
      const std::string title = cli::plot_title(names, counts.selected, max_error);
      std::string why;
      try {
        if (!canvas) throw std::bad_alloc();
        const plot_data drawn{&tables, counts.selected, avg, cov, &pc, title};
        if (!draw_corner_plot(files.plot->file.descriptor(), *canvas, drawn, why) && why.empty())
          why = "cannot draw the plot";
      } catch (const std::bad_alloc&) {
        why = std::strerror(ENOMEM);
      }
      if (!why.empty()) {
        status = fail_writing(files.plot->name, why.c_str());
        tell_rank(0, on);
      }
    }
  }
  if ((status = rank0_status(on, status)) != 0) return status;
  if (data_stream_shared && (status = write_data_and_ids()) != 0) return status;

  // The report: rank 0's.
  if (on.first()) {
    print_report(stdout, avg, cov);
    if (line.pca) print_components(stdout, pc);
    if (!cli::stdout_written()) status = 1;
  }
  if ((status = rank0_status(on, status)) != 0) return status;

  // Every rank has written all of its part: the other ranks let go of the
  // temporary names before rank 0 renames them.
  for (auto& watched : files.watched) watched.reset();
  MPI_Barrier(MPI_COMM_WORLD);
  if (on.first()) {
    status = cli::commit_outputs(files);
    if (status == 0) status = finish(0);
  }
  return rank0_status(on, status);
}

int main(int argc, char** argv) {
  hold_standard_descriptors();
  adapt_to_address_space_limit();
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  const mpi::job on = mpi::world();
  // Only rank 0 speaks: the others' standard output and error would reach
  // the job's in no set order.
  if (!on.first()) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::close(null);
    }
  }
  int status = 1;
  try {
    status = run(argc, argv, on);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fprintf(stderr, "hueprep: %s\n", std::strerror(ENOMEM));
    MPI_Abort(MPI_COMM_WORLD, 1);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "hueprep: %s\n", e.what());
    MPI_Abort(MPI_COMM_WORLD, 1);
  }
  // Rank 0 alone gives the job its status, and only once everything it
  // printed is on its way: mpirun ends the other ranks as soon as one exits
  // with a failure, and a rank 0 ended that way would lose what its
  // standard output still held.
  std::fflush(stdout);
  std::fflush(stderr);
  MPI_Finalize();
  return on.first() ? status : 0;
}
