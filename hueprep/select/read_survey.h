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
  // A HATS catalogue's Parquet files, in order, each read as a part of it;
  // empty for a catalogue of one file.
  std::vector<parquet::hats_partition> partitions;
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
};

// The CPUs this process may run on.
unsigned usable_cpus();

// Reads the catalogues in order into `tables` (and --ids into
// `options.reading.ids`): the outcome, counts and rows are those of one
// reading of them all one after the other, whatever the threads.
catalogue_outcome read_survey(const std::vector<survey_catalogue>& catalogues, float max_error,
                              colour_tables& tables, catalogue_counts& counts,
                              const survey_options& options);

}  // namespace hueprep
