#pragma once
// The reading of many catalogues -- a survey -- on several threads, as one
// reading of them one after the other would go: each catalogue is checked
// first (its format and columns), then read in parts -- whole catalogues,
// and ranges of a large plain file's lines, rows or FITS rows -- on
// threads of their own, and the parts are joined in order
// (joined_selection).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hueprep/formats/parquet/hats_catalogue.h"
#include "hueprep/select/joined_selection.h"
#include "hueprep/select/read_catalogue.h"

namespace hueprep {

// A catalogue of the survey, as the command line named it.
struct survey_catalogue {
  std::string name;
  // Open on the catalogue while it is not a regular file (a pipe, standard
  // input), which is read once from it. A regular file is opened again by
  // name when it is read (-1 here), so that thousands of them never hold
  // as many descriptors at once.
  int fd = -1;
  bool regular = false;
  std::uint64_t size = 0;  // a regular file's; a HATS catalogue's, its partitions' together
  // A regular file's device and inode when it was opened (both 0: not
  // known): the file opened again by name must be that one, not another
  // put in its place (by a rename) since.
  std::uint64_t device = 0, inode = 0;
  // A HATS catalogue's Parquet files, in order, each read as a part of it;
  // empty for a catalogue of one file.
  std::vector<parquet::hats_partition> partitions;
};

// Where the join of the parts stands between two of them: what the reading
// shared among the processes of a cluster's job carries from one process's
// run of parts to the next.
struct survey_place {
  catalogue_counts counts;
  catalogue_outcome outcome;
  joined_selection::place join;
  std::int64_t units_before = 0;  // the lines or rows of the catalogue's parts before
  std::uint64_t last = 0;         // where the record of the part before ends
};

// A part of the reading, as the sharing sees it.
struct survey_piece {
  std::uint64_t bytes = 0;  // its size, or its catalogue's when read whole
  bool regular = true;      // of a regular file, which any process can open by name
};

// What the progress line counts, of a process's reading or of a job's.
struct survey_counts {
  std::uint64_t bytes = 0;       // of the files, read
  std::uint64_t text_bytes = 0;  // the text they gave (compressed ones more)
  std::int64_t read = 0, selected = 0;
  std::uint64_t catalogues_done = 0;  // catalogues whose last part is read
};

// The reading shared with other processes, each reading a run of the parts
// on its own threads and joining it in turn: the part before the run is
// joined elsewhere, and so are those after.
class survey_share {
 public:
  virtual ~survey_share() = default;
  // The threads of all the processes: the large files are cut for them.
  virtual unsigned threads_in_all() const = 0;
  // This process's run [first, end) of `pieces`; the same pieces on each.
  virtual std::pair<std::size_t, std::size_t> run(const std::vector<survey_piece>& pieces) = 0;
  // The place after the parts before the run (the start, for the first):
  // called once the run is read, before it is joined.
  virtual void receive(survey_place& place) = 0;
  // The place after the run, passed on; then, into `place`, the place after
  // every part, the whole reading's, calling `waiting` now and then while
  // it comes.
  virtual void send(survey_place& place, const std::function<void()>& waiting) = 0;
  // Given this process's counts so far, the job's, where the progress line
  // shows them (the first process's); called on the calling thread.
  virtual void count_job(survey_counts& counts) = 0;
};

struct survey_options {
  reading_options reading;  // the same for every catalogue (named_fits is told by each name)
  unsigned threads = 1;     // threads to read on, the caller's among them
  // The size of a range of a large plain file, in bytes: 0 chooses one by
  // the file's size and the threads.
  std::uint64_t part_size = 0;
  std::FILE* terminal = nullptr;  // where to show progress, or nowhere
  // Told, in catalogue order, the columns a naming convention chose for a
  // catalogue, before its rows are read.
  std::function<void(std::size_t catalogue, const std::string& columns)> columns_chosen;
  survey_share* share = nullptr;  // the reading shared with other processes, or all here
};

// Reads the catalogues in order into `tables` (and --ids into
// `options.reading.ids`): the outcome, counts and rows are those of one
// reading of them all one after the other, whatever the threads.
catalogue_outcome read_survey(const std::vector<survey_catalogue>& catalogues, float max_error,
                              colour_tables& tables, catalogue_counts& counts,
                              const survey_options& options);

}  // namespace hueprep
