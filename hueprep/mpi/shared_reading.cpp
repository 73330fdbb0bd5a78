#include "hueprep/mpi/shared_reading.h"

#include <mpi.h>

#include <algorithm>
#include <thread>

#include "hueprep/select/place_bytes.h"

namespace hueprep::mpi {
namespace {

constexpr int place_tag = 1;
constexpr int counts_tag = 3;
// How often a rank sends its counts to rank 0: as often as the line changes.
constexpr auto counts_interval = std::chrono::milliseconds(250);
// MPI may need a few polls to bring in what has arrived: rank 0 looks this
// many times more before it takes none to be waiting.
constexpr int polls = 8;

}  // namespace

shared_reading::shared_reading(const job& on, unsigned threads, bool shown)
    : on_(on),
      threads_in_all_(static_cast<unsigned>(sum(threads))),
      shown_(shown),
      ranks_(static_cast<std::size_t>(on.size)),
      taken_(static_cast<std::size_t>(on.size)) {}

void shared_reading::send_counts() {
  MPI_Send(&mine_, sizeof mine_, MPI_BYTE, 0, counts_tag, MPI_COMM_WORLD);
  ++sent_;
  next_send_ = std::chrono::steady_clock::now() + counts_interval;
}

void shared_reading::take_counts() {
  for (int empty = 0; empty < polls;) {
    int waiting = 0;
    MPI_Status status;
    MPI_Iprobe(MPI_ANY_SOURCE, counts_tag, MPI_COMM_WORLD, &waiting, &status);
    if (!waiting) {
      ++empty;
      continue;
    }
    const auto from = static_cast<std::size_t>(status.MPI_SOURCE);
    MPI_Recv(&ranks_[from], sizeof ranks_[from], MPI_BYTE, status.MPI_SOURCE, counts_tag,
             MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    ++taken_[from];
  }
}

void shared_reading::count_job(survey_counts& counts) {
  if (!shown_) return;
  if (!on_.first()) {
    mine_ = counts;
    if (std::chrono::steady_clock::now() >= next_send_) send_counts();
    return;
  }
  take_counts();
  for (std::size_t r = 1; r < ranks_.size(); ++r) {
    counts.bytes += ranks_[r].bytes;
    counts.text_bytes += ranks_[r].text_bytes;
    counts.read += ranks_[r].read;
    counts.selected += ranks_[r].selected;
    counts.catalogues_done += ranks_[r].catalogues_done;
  }
}

void shared_reading::wait(MPI_Request& request, const std::function<void()>& waiting) {
  for (;;) {
    int done = 0;
    MPI_Test(&request, &done, MPI_STATUS_IGNORE);
    if (done) return;
    waiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::pair<std::size_t, std::size_t> shared_reading::run(const std::vector<survey_piece>& pieces) {
  const std::vector<std::size_t> starts = runs_of(pieces, on_.size);
  const auto r = static_cast<std::size_t>(on_.rank);
  return {starts[r], starts[r + 1]};
}

void shared_reading::receive(survey_place& place) {
  // The run's last counts, before the wait for the runs before it.
  if (shown_ && !on_.first()) send_counts();
  if (!on_.first() && !place_from_bytes(mpi::receive(on_.rank - 1, place_tag), place)) {
    // Not a place sent by hueprep-mpi's rank before: the job is no whole.
    MPI_Abort(MPI_COMM_WORLD, 1);
  }
  ended_before_ = place.join.ended;
  first_row = place.join.stored;
}

void shared_reading::send(survey_place& place, const std::function<void()>& waiting) {
  end_row = place.join.stored;
  std::string bytes = place_bytes(place);
  // The rank that ended the reading rides with the place.
  int ended_on_here = !ended_before_ && place.join.ended ? on_.rank : -1;
  if (!on_.last()) mpi::send(bytes, on_.rank + 1, place_tag);
  // The whole reading's place, from the last rank; rank 0 keeps the line
  // up to date while it comes.
  std::uint64_t size = bytes.size();
  MPI_Request request;
  MPI_Ibcast(&size, 1, MPI_UINT64_T, on_.size - 1, MPI_COMM_WORLD, &request);
  if (shown_ && on_.first())
    wait(request, waiting);
  else
    MPI_Wait(&request, MPI_STATUS_IGNORE);
  bytes.resize(size);
  broadcast(on_, bytes.data(), size, on_.size - 1);
  // The rank that ended it: the lowest that did (only one can).
  MPI_Allreduce(&ended_on_here, &ended_on, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
  if (!place_from_bytes(bytes, place)) MPI_Abort(MPI_COMM_WORLD, 1);
  if (!shown_) return;
  // Every count a rank sent is taken, none left behind.
  std::vector<std::uint64_t> sent(ranks_.size());
  MPI_Gather(&sent_, 1, MPI_UINT64_T, sent.data(), 1, MPI_UINT64_T, 0, MPI_COMM_WORLD);
  for (std::size_t r = 1; on_.first() && r < ranks_.size(); ++r) {
    for (; taken_[r] < sent[r]; ++taken_[r])
      MPI_Recv(&ranks_[r], sizeof ranks_[r], MPI_BYTE, static_cast<int>(r), counts_tag,
               MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  }
}

}  // namespace hueprep::mpi
