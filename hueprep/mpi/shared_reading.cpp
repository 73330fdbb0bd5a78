#include "hueprep/mpi/shared_reading.h"

#include <mpi.h>

#include <algorithm>

#include "hueprep/select/place_bytes.h"

namespace hueprep::mpi {
namespace {

constexpr int place_tag = 1;

}  // namespace

shared_reading::shared_reading(const job& on, unsigned threads)
    : on_(on), threads_in_all_(static_cast<unsigned>(sum(threads))) {}

std::pair<std::size_t, std::size_t> shared_reading::run(const std::vector<survey_piece>& pieces) {
  const std::vector<std::size_t> starts = runs_of(pieces, on_.size);
  const auto r = static_cast<std::size_t>(on_.rank);
  return {starts[r], starts[r + 1]};
}

void shared_reading::receive(survey_place& place) {
  if (!on_.first() && !place_from_bytes(mpi::receive(on_.rank - 1, place_tag), place)) {
    // Not a place sent by hueprep-mpi's rank before: the job is no whole.
    MPI_Abort(MPI_COMM_WORLD, 1);
  }
  ended_before_ = place.join.ended;
  first_row = place.join.stored;
}

void shared_reading::send(survey_place& place) {
  end_row = place.join.stored;
  std::string bytes = place_bytes(place);
  // The rank that ended the reading rides with the place.
  int ended_on_here = !ended_before_ && place.join.ended ? on_.rank : -1;
  if (!on_.last()) mpi::send(bytes, on_.rank + 1, place_tag);
  // The whole reading's place, from the last rank, and the rank that ended
  // it: the lowest that did (only one can).
  broadcast(on_, bytes, on_.size - 1);
  MPI_Allreduce(&ended_on_here, &ended_on, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
  if (!place_from_bytes(bytes, place)) MPI_Abort(MPI_COMM_WORLD, 1);
}

}  // namespace hueprep::mpi
