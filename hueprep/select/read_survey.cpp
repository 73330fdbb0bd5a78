#include "hueprep/select/read_survey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "hueprep/base/cpus.h"
#include "hueprep/base/descriptors.h"
#include "hueprep/base/threads.h"
#include "hueprep/formats/fits/fits_signature.h"
#include "hueprep/formats/parquet/parquet_signature.h"
#include "hueprep/progress/progress.h"
#include "hueprep/source/compression.h"

namespace hueprep {
namespace {

// A part of the work: the check of a catalogue's format and columns, or
// the reading of its records that start in [begin, end).
struct job {
  std::size_t catalogue = 0;
  std::uint64_t begin = 0, end = no_end;
  bool check = false;
  // Of a HATS catalogue, the partition read: its offsets [begin, end) are
  // those of its file among the partitions' files laid end to end.
  std::size_t partition = 0;
};

// The descriptors a reading thread may hold at once: its part's file, and
// those a library opens beside it (DuckDB opens a Parquet file again, and
// more of its own: two a thread were too few under `ulimit -n 12`).
constexpr unsigned descriptors_per_reader = 4;

// The parts are cut no smaller than this, nor larger: a part's selected
// rows wait in memory until it is joined.
constexpr std::uint64_t least_part = 1 << 20;
constexpr std::uint64_t largest_part = 64 << 20;

// The most parts a file is cut into, whatever --part-size asks: each costs
// its reading's start and its place on the board, and parts far smaller
// than a record would be mostly empty. A Parquet file's part runs a query
// of its own, which costs more.
constexpr std::uint64_t most_parts = 1 << 14;
constexpr std::uint64_t most_parquet_parts = 1 << 10;

// Whether the plain file `name` begins as a compressed stream (which is
// read whole), or cannot be read (the reading will say why).
bool read_whole(const std::string& name) {
  const int fd = open_catalogue(name);
  if (fd < 0) return true;
  unsigned char head[compression_magic_size];
  const ssize_t n = ::pread(fd, head, sizeof head, 0);
  ::close(fd);
  return n < 0 || detect_compression(head, static_cast<std::size_t>(n)) != compression::none;
}

// Whether `fd` is the regular file `catalogue` was opened on, as far as
// that is known.
bool same_file(int fd, const survey_catalogue& catalogue) {
  if (catalogue.device == 0 && catalogue.inode == 0) return true;
  struct stat now;
  return ::fstat(fd, &now) == 0 && now.st_dev == catalogue.device && now.st_ino == catalogue.inode;
}

// Whether the file `name` is a Parquet file.
bool parquet_file(const std::string& name) {
  const int fd = open_catalogue(name);
  if (fd < 0) return false;
  const bool parquet = parquet::begins_as_parquet(fd);
  ::close(fd);
  return parquet;
}

// The size of the next part when `left` bytes of a file are still to cut
// into parts of `part`: smaller towards the end, so that the threads finish
// their last parts together rather than one of them reading a whole part
// alone while the others wait.
std::uint64_t tail_part(std::uint64_t left, std::uint64_t part, unsigned threads) {
  return std::clamp<std::uint64_t>(left / (2 * std::uint64_t{threads}), least_part, part);
}

std::vector<job> reading_jobs(const std::vector<survey_catalogue>& catalogues,
                              const survey_options& options) {
  std::vector<job> jobs;
  // Shared among processes, the files are cut for the threads of them all.
  const unsigned threads = options.share ? options.share->threads_in_all() : options.threads;
  for (std::size_t c = 0; c < catalogues.size(); ++c) {
    const survey_catalogue& catalogue = catalogues[c];
    if (!catalogue.partitions.empty()) {
      std::uint64_t begin = 0;
      for (std::size_t k = 0; k < catalogue.partitions.size(); ++k) {
        const std::uint64_t end = begin + catalogue.partitions[k].size;
        jobs.push_back({c, begin, k + 1 == catalogue.partitions.size() ? no_end : end, false, k});
        begin = end;
      }
      continue;
    }
    std::uint64_t part = options.part_size;
    // A part of a Parquet file is its row groups, read by a query of its
    // own, which parses the file's footer again: a few parts per thread.
    const bool parquet = catalogue.regular && parquet_file(catalogue.name);
    if (parquet && part == 0)
      part = std::max<std::uint64_t>(catalogue.size / (2 * threads) + 1, least_part);
    else if (part == 0)
      part = std::clamp<std::uint64_t>(catalogue.size / (8 * threads), least_part, largest_part);
    const std::uint64_t most = parquet ? most_parquet_parts : most_parts;
    part = std::max(part, (catalogue.size + most - 1) / most);
    // Ranges pay where another thread can read them, and where a Parquet
    // file's progress is to be told.
    const bool cut = catalogue.regular && (threads > 1 || options.part_size != 0 || parquet) &&
                     catalogue.size > part && !read_whole(catalogue.name);
    if (!cut) {
      jobs.push_back({c, 0, no_end, false});
      continue;
    }
    for (std::uint64_t begin = 0; begin < catalogue.size;) {
      const std::uint64_t size = options.part_size != 0 || parquet
                                     ? part
                                     : tail_part(catalogue.size - begin, part, threads);
      const std::uint64_t end = begin + size;
      jobs.push_back({c, begin, end >= catalogue.size ? no_end : end, false});
      begin = end;
    }
  }
  return jobs;
}

// The board the threads take their parts from and put them back on, and
// the joiner takes them from, in order.
class part_board {
 public:
  part_board(const std::vector<survey_catalogue>& catalogues, float max_error,
             const survey_options& options, std::int64_t kept_rows)
      : catalogues_(catalogues),
        max_error_(max_error),
        options_(options),
        kept_rows_(kept_rows),
        window_(2 * options.threads + 1),
        blocks_(window_) {}

  // Lets every part be read ahead of the join: a process sharing the
  // reading joins its run only once the runs before it are joined.
  void read_all_ahead() { all_ahead_ = true; }

  // Puts up the parts to read, in order; no thread may be at work.
  // `checked`: the catalogues that can be were checked first.
  void post(std::vector<job> jobs, bool checked) {
    const std::lock_guard lock(mutex_);
    checked_ = checked;
    jobs_ = std::move(jobs);
    several_parts_ = jobs_.size() > 1;
    slots_.clear();
    slots_.resize(jobs_.size());
    next_ = joined_ = 0;
    stopping_ = false;
  }

  // Reads parts until there are none to take: a thread's work.
  void work() {
    std::unique_ptr<char[]> buffer;
    for (;;) {
      std::size_t k;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || next_ >= jobs_.size() || takeable(); });
        if (stopping_ || next_ >= jobs_.size()) return;
        k = next_++;
      }
      // Memory that cannot be had fails the part, as it would the one
      // thread's reading: the joiner must not wait for it.
      std::unique_ptr<part_result> result;
      try {
        if (!buffer) buffer.reset(new char[part_buffer_size]);
        result = read(jobs_[k], jobs_[k].begin, buffer.get(), false);
      } catch (const std::bad_alloc&) {
      }
      finish(k, std::move(result));
    }
  }

  // The result of part k, once read -- by this thread, when no other has
  // taken it; nullptr when memory ran out. Shows progress while it waits.
  std::unique_ptr<part_result> take(std::size_t k, progress& shown) {
    for (;;) {
      std::unique_lock lock(mutex_);
      if (slots_[k].done) {
        ++joined_;
        changed_.notify_all();
        return std::move(slots_[k].result);
      }
      if (next_ < jobs_.size() && takeable()) {
        const std::size_t mine = next_++;
        lock.unlock();
        finish(mine, read_here(jobs_[mine], jobs_[mine].begin));
        continue;
      }
      changed_.wait_for(lock, std::chrono::milliseconds(100));
      lock.unlock();
      refresh(shown);
    }
  }

  // Lets the threads end: no part is taken after this.
  void stop() {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }

  // On one thread, parts keep their rows in `tables`, where `joined` puts
  // them.
  void keep_in_place(colour_tables* tables, const joined_selection* joined) {
    tables_ = tables;
    in_place_ = joined;
  }

  // Reads `j` again from `begin`, here; nullptr when memory ran out.
  std::unique_ptr<part_result> read_again(const job& j, std::uint64_t begin) {
    return read_here(j, begin);
  }

  // The progress line, shown by the caller's thread: what every part has
  // read so far, on whichever thread, as its reader fills its buffer.
  void show_on(progress* shown, std::uint64_t total_bytes) {
    shown_ = shown;
    total_bytes_ = total_bytes;
  }
  std::int64_t shown_read = 0, shown_selected = 0;  // what the progress line counts

  void refresh(progress& shown) {
    survey_counts counts;
    counts.read = read_.load(std::memory_order_relaxed);
    counts.selected = selected_.load(std::memory_order_relaxed);
    if (const char* units = units_.load(std::memory_order_relaxed)) shown.count_in(units);
    counts.bytes = bytes_.load(std::memory_order_relaxed);
    counts.text_bytes = text_bytes_.load(std::memory_order_relaxed);
    // Shared with other processes, the line counts the whole job's.
    if (options_.share) {
      counts.catalogues_done = catalogues_read_.load(std::memory_order_relaxed);
      options_.share->count_job(counts);
      if (catalogues_.size() > 1)
        shown.count_catalogues(counts.catalogues_done, catalogues_.size());
    }
    shown_read = counts.read;
    shown_selected = counts.selected;
    // Parts read their catalogue's head again, and a little past their end:
    // bytes of plain text, counted in the text as well.
    const std::uint64_t bytes = std::min(counts.bytes, total_bytes_);
    const std::uint64_t again = counts.bytes - bytes;
    shown.update(bytes, std::max(bytes, counts.text_bytes - std::min(again, counts.text_bytes)));
  }

 private:
  struct slot {
    std::unique_ptr<part_result> result;
    bool done = false;
  };

  // Within the window of parts read ahead of the join: their rows wait in
  // memory.
  bool takeable() const { return all_ahead_ || next_ < joined_ + window_; }

  // Reads `j` from `begin` on this thread: nullptr when memory ran out,
  // which fails the part as on the other threads.
  std::unique_ptr<part_result> read_here(const job& j, std::uint64_t begin) {
    try {
      return read(j, begin, own_buffer(), true);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

  char* own_buffer() {
    if (!own_buffer_) own_buffer_.reset(new char[part_buffer_size]);
    return own_buffer_.get();
  }

  // Keeps the bytes and records read up to date as a part's reader fills
  // its buffer, and, in the caller's thread, the progress line.
  struct hook {
    part_board* board;
    const catalogue_counts* counts;
    bool on_main;
    std::uint64_t reported = 0, text_reported = 0;
    catalogue_counts counted;  // what this part has added to the board's counts
    static void filled(void* context, std::uint64_t file_bytes, std::uint64_t text_bytes) {
      auto* h = static_cast<hook*>(context);
      h->board->read_.fetch_add(h->counts->read - h->counted.read, std::memory_order_relaxed);
      h->board->selected_.fetch_add(h->counts->selected - h->counted.selected,
                                    std::memory_order_relaxed);
      h->counted = *h->counts;
      if (file_bytes > h->reported) {
        h->board->bytes_.fetch_add(file_bytes - h->reported, std::memory_order_relaxed);
        h->reported = file_bytes;
      }
      // The text a compressed catalogue gave; a plain one's is its bytes,
      // so that the text of many catalogues is that of them all.
      const std::uint64_t text = std::max(text_bytes, file_bytes);
      if (text > h->text_reported) {
        h->board->text_bytes_.fetch_add(text - h->text_reported, std::memory_order_relaxed);
        h->text_reported = text;
      }
      if (h->on_main && h->board->shown_ != nullptr) h->board->refresh(*h->board->shown_);
    }
    // What the records are, where they are of one catalogue: "lines", "rows".
    static void units(void* context, const char* told) {
      auto* h = static_cast<hook*>(context);
      if (h->board->catalogues_.size() == 1) h->board->units_.store(told);
    }
  };

  void finish(std::size_t k, std::unique_ptr<part_result> result) {
    if (jobs_[k].end == no_end && !jobs_[k].check)
      catalogues_read_.fetch_add(1, std::memory_order_relaxed);
    const std::lock_guard lock(mutex_);
    slots_[k].result = std::move(result);
    slots_[k].done = true;
    changed_.notify_all();
  }

  // A partition's part, read as a file of its own, placed in its
  // catalogue: where its file lies among the partitions', and, when it
  // fails, which file failed.
  static void place_partition(const job& j, const survey_catalogue& catalogue, part_result& part) {
    part.first = j.begin;
    part.last = j.end == no_end ? catalogue.size : j.end;
    const catalogue_status status = part.outcome.status;
    if (status == catalogue_status::read_failed || status == catalogue_status::columns_unknown) {
      const std::string& path = catalogue.partitions[j.partition].path;
      const std::string prefix =
          catalogue.name.ends_with('/') ? catalogue.name : catalogue.name + "/";
      const std::string file = path.starts_with(prefix) ? path.substr(prefix.size()) : path;
      part.outcome.reason = file + ": " + part.outcome.reason;
    }
  }

  std::unique_ptr<part_result> read(const job& j, std::uint64_t begin, char* buffer, bool on_main) {
    const survey_catalogue& catalogue = catalogues_[j.catalogue];
    // On one thread each part is read in its turn, just before it is
    // joined: its rows go straight to their place in the tables.
    auto result = in_place_ != nullptr
                      ? std::make_unique<part_result>(*tables_, in_place_->stored())
                      : std::make_unique<part_result>(kept_rows_, &blocks_);
    reading_options reading = options_.reading;
    reading.named_fits = fits::named_fits(catalogue.name);
    reading.header_only = j.check;
    reading.from_start = catalogue.regular;
    // Where several parts are read at once, the threads reading them keep
    // the cores busy: a decompression beside each would only take turns
    // with them.
    reading.side_threads = options_.reading.side_threads && !several_parts_;
    reading.threads = several_parts_ ? 1 : options_.threads;
    reading.parts_at_once = several_parts_ ? options_.threads : 1;
    // A HATS catalogue's partitions are files of their own, each read
    // whole; the first tells the columns.
    const bool partitioned = !catalogue.partitions.empty();
    const std::string& file_name =
        partitioned ? catalogue.partitions[j.partition].path : catalogue.name;
    const std::uint64_t file_size =
        partitioned ? catalogue.partitions[j.partition].size : catalogue.size;
    const std::uint64_t file_begin = partitioned ? 0 : begin;
    const std::uint64_t file_end = partitioned ? no_end : j.end;
    part_result& part = *result;
    // The columns are told in order at the check; a catalogue that is not
    // checked (a pipe) tells them as its reading finds them.
    if (options_.columns_chosen && j.partition == 0) {
      if (j.check)
        reading.columns_chosen = [&part](const std::string& columns) { part.columns = columns; };
      else if (!checked_ || !catalogue.regular)
        reading.columns_chosen = [this, &j](const std::string& columns) {
          const std::lock_guard lock(told_);
          if (shown_ != nullptr) shown_->erase();
          options_.columns_chosen(j.catalogue, columns);
        };
    }
    hook h{this, &part.counts, on_main, 0, 0, {}};
    const part_progress progress{&hook::filled, &h, &hook::units};
    int fd = catalogue.fd;
    if (catalogue.regular) {
      fd = open_catalogue(file_name);
      // Read ahead of the part, as far as the kernel will.
      if (fd >= 0 && !j.check)
        ::posix_fadvise(fd, static_cast<off_t>(file_begin),
                        file_end == no_end ? 0 : static_cast<off_t>(file_end - file_begin),
                        POSIX_FADV_SEQUENTIAL);
    }
    if (fd < 0) {
      part.outcome.status = catalogue_status::read_failed;
      part.outcome.reason = std::strerror(errno);
    } else if (catalogue.regular && !partitioned && !same_file(fd, catalogue)) {
      // Parts read from two files would join into a catalogue of neither.
      ::close(fd);
      part.outcome.status = catalogue_status::read_failed;
      part.outcome.reason = "the file was replaced while it was read";
    } else {
      read_part(fd, max_error_, reading, file_begin, file_end, buffer, progress, part);
      hook::filled(&h, h.reported, h.text_reported);  // the records after the last fill
      if (catalogue.regular) {
        // A file cut short under the reading gives fewer records, and
        // parts past its new end none at all: no reading of it holds.
        struct stat now;
        if (!j.check && part.outcome.status == catalogue_status::read && ::fstat(fd, &now) == 0 &&
            static_cast<std::uint64_t>(now.st_size) < file_size) {
          part.outcome.status = catalogue_status::read_failed;
          part.outcome.reason = "the file shrank while it was read, from " +
                                std::to_string(file_size) + " to " + std::to_string(now.st_size) +
                                " bytes";
        }
        ::close(fd);
      }
    }
    if (partitioned) place_partition(j, catalogue, part);
    return result;
  }

  const std::vector<survey_catalogue>& catalogues_;
  float max_error_;
  const survey_options& options_;
  std::int64_t kept_rows_;
  std::size_t window_;
  // Before the slots: the parts they hold give their blocks back to it.
  selected_rows::block_pool blocks_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<job> jobs_;
  std::vector<slot> slots_;
  std::size_t next_ = 0, joined_ = 0;
  bool stopping_ = false;
  bool several_parts_ = false;
  bool checked_ = false;
  bool all_ahead_ = false;
  std::atomic<std::uint64_t> bytes_{0}, text_bytes_{0};
  std::unique_ptr<char[]> own_buffer_;
  progress* shown_ = nullptr;
  std::atomic<std::int64_t> read_{0}, selected_{0};
  std::atomic<std::uint64_t> catalogues_read_{0};
  std::atomic<const char*> units_{nullptr};
  std::uint64_t total_bytes_ = UINT64_MAX;
  colour_tables* tables_ = nullptr;
  const joined_selection* in_place_ = nullptr;
  std::mutex told_;
};

// A thread that reads parts from the board, kept on CPU `place` of `cpus`
// unless that is nullptr.
struct reading_thread {
  part_board* board;
  const usable_cpus_set* cpus;
  unsigned place;
  void operator()() const {
    if (cpus != nullptr) cpus->keep_on(place);
    board->work();
  }
};

}  // namespace

catalogue_outcome read_survey(const std::vector<survey_catalogue>& catalogues, float max_error,
                              colour_tables& tables, catalogue_counts& counts,
                              const survey_options& options) {
  catalogue_outcome outcome;
  counts = {};
  std::int64_t total = 0;
  bool sized = true;
  for (const survey_catalogue& c : catalogues) {
    sized = sized && c.regular;
    total += static_cast<std::int64_t>(c.size);
  }
  part_board board(catalogues, max_error, options, tables.rows);
  progress shown(board.shown_read, board.shown_selected, sized ? total : -1, options.terminal,
                 catalogues.size() == 1 ? "lines" : "records");
  if (catalogues.size() > 1) shown.count_catalogues(0, catalogues.size());
  board.show_on(&shown, sized ? static_cast<std::uint64_t>(total) : UINT64_MAX);
  // Threads start here, and end before the board goes; without them the
  // caller reads every part itself.
  std::vector<std::unique_ptr<side_thread>> threads;
  std::vector<reading_thread> workers;  // held by the threads: never moved while they run
  workers.reserve(options.threads);
  // A reading of several parts on as many threads as this process may use
  // CPUs keeps each thread on a CPU of its own, this one on the first
  // (base/cpus.h tells why). With fewer threads than CPUs the rest may be
  // another run's, and with more, CPUs are shared: the scheduler places
  // the threads, and balances them.
  const usable_cpus_set cpus;
  // Each reading thread, this one too, holds descriptors of its own (its
  // part's file, a library's): under a low limit on descriptors fewer
  // threads read.
  const unsigned reading_threads =
      std::max(1u, std::min(options.threads, descriptors_free() / descriptors_per_reader));
  bool bound = false;
  auto start_threads = [&](bool bind) {
    bound = bind && cpus.count() > 1 && reading_threads == cpus.count();
    workers.clear();
    for (unsigned t = 1; t < reading_threads; ++t) {
      workers.push_back({&board, bound ? &cpus : nullptr, t});
      threads.push_back(std::make_unique<side_thread>());
      if (!threads.back()->start(workers.back())) break;
    }
    if (bound) cpus.keep_on(0);
  };
  auto end_threads = [&] {
    board.stop();
    for (auto& t : threads) t->wait();
    threads.clear();
    // What runs after the reading -- the analysis, var.dat's halves --
    // starts its threads from this one, free again.
    if (bound) cpus.release();
    bound = false;
  };
  try {
    // Every catalogue that can be read twice is checked before the long
    // reading: its format, its columns.
    if (catalogues.size() > 1) {
      std::vector<job> checks;
      for (std::size_t c = 0; c < catalogues.size(); ++c)
        if (catalogues[c].regular) checks.push_back({c, 0, no_end, true});
      board.post(checks, false);
      start_threads(false);
      for (std::size_t k = 0; k < checks.size(); ++k) {
        const std::unique_ptr<part_result> part = board.take(k, shown);
        const catalogue_status status = part ? part->outcome.status : catalogue_status::read_failed;
        if (status != catalogue_status::read) {
          end_threads();
          outcome.status = status;
          outcome.reason = part ? part->outcome.reason : std::strerror(ENOMEM);
          outcome.catalogue = checks[k].catalogue;
          return outcome;
        }
        if (!part->columns.empty() && options.columns_chosen) {
          shown.erase();
          options.columns_chosen(checks[k].catalogue, part->columns);
        }
      }
      end_threads();
    }
    std::vector<job> jobs = reading_jobs(catalogues, options);
    if (options.share) {
      std::vector<survey_piece> pieces;
      for (const job& j : jobs) {
        const survey_catalogue& c = catalogues[j.catalogue];
        pieces.push_back({(j.end == no_end ? c.size : j.end) - j.begin, c.regular});
      }
      const auto [first, end] = options.share->run(pieces);
      jobs = std::vector<job>(jobs.begin() + static_cast<std::ptrdiff_t>(first),
                              jobs.begin() + static_cast<std::ptrdiff_t>(end));
      board.read_all_ahead();
    }
    board.post(jobs, catalogues.size() > 1);
    start_threads(jobs.size() > 1);
    std::vector<std::string> names;
    for (const survey_catalogue& c : catalogues) names.push_back(c.name);
    joined_selection joined(tables, counts, outcome, options.reading.ids, names);
    std::int64_t units_before = 0;
    std::uint64_t last = 0;
    // Shared, the run is read whole, then joined after the runs before it.
    std::vector<std::unique_ptr<part_result>> run;
    if (options.share) {
      for (std::size_t k = 0; k < jobs.size(); ++k) run.push_back(board.take(k, shown));
      board.refresh(shown);  // the run's last counts, for the job's line
      survey_place place;
      options.share->receive(place);
      counts = place.counts;
      outcome = place.outcome;
      joined.resume(place.join);
      units_before = place.units_before;
      last = place.last;
    } else if (options.threads == 1) {
      board.keep_in_place(&tables, &joined);
    }
    for (std::size_t k = 0; k < jobs.size(); ++k) {
      std::unique_ptr<part_result> part = options.share ? std::move(run[k]) : board.take(k, shown);
      const job& j = jobs[k];
      // A part that began inside a record of the part before (a quoted
      // field's line end) is read again from where that record ends.
      // Whatever it came to: read from a wrong place, its rows may have
      // failed or ended the reading where the true ones do not.
      if (part && j.begin != 0 && part->first != last) part = board.read_again(j, last);
      if (!part) {
        outcome.status = catalogue_status::read_failed;
        outcome.reason = std::strerror(ENOMEM);
        outcome.catalogue = j.catalogue;
        break;
      }
      if (j.begin == 0) units_before = 0;
      if (!joined.join(*part, j.catalogue, units_before)) break;
      units_before += part->units;
      last = part->last;
      if (j.end == no_end && catalogues.size() > 1 && !options.share)
        shown.count_catalogues(j.catalogue + 1, catalogues.size());
    }
    end_threads();
    if (options.share) {
      survey_place place{counts, outcome, joined.where(), units_before, last};
      // A reading that failed here (out of memory) ends for the parts after.
      place.join.ended = place.join.ended || outcome.status != catalogue_status::read;
      options.share->send(place, [&] { board.refresh(shown); });
      counts = place.counts;
      outcome = place.outcome;
    }
    joined.finish();
  } catch (...) {
    end_threads();
    throw;
  }
  return outcome;
}

}  // namespace hueprep
