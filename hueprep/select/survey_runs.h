#pragma once
// How the parts of a survey's reading are cut into runs, one for each
// process of a job that shares the reading.
#include <cstddef>
#include <vector>

#include "hueprep/select/read_survey.h"

namespace hueprep {

// Cuts `pieces` into `ranks` runs in order, of about equal bytes: the
// start of each run, then the end of the last. A piece that is no regular
// file (a pipe, standard input) is read where it was opened, by the first
// process, with the pieces before it.
std::vector<std::size_t> runs_of(const std::vector<survey_piece>& pieces, int ranks);

}  // namespace hueprep
