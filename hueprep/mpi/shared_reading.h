#pragma once
// The reading of a survey shared among the ranks of a job: the parts cut
// for the threads of every rank, each rank a run of them in order (by
// their bytes), and the join's place relayed from rank to rank.
#include <mpi.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "hueprep/mpi/job.h"
#include "hueprep/select/read_survey.h"
#include "hueprep/select/survey_runs.h"

namespace hueprep::mpi {

class shared_reading final : public survey_share {
 public:
  // `shown`: rank 0 shows the job's progress line; the same on every rank.
  shared_reading(const job& on, unsigned threads, bool shown);

  unsigned threads_in_all() const override { return threads_in_all_; }
  std::pair<std::size_t, std::size_t> run(const std::vector<survey_piece>& pieces) override;
  void receive(survey_place& place) override;
  void send(survey_place& place, const std::function<void()>& waiting) override;
  void count_job(survey_counts& counts) override;

  // The rows this rank joined: [first_row, end_row) of the tables.
  std::int64_t first_row = 0, end_row = 0;
  // The rank whose run ended the reading by a failure or a bad line, or -1.
  int ended_on = -1;

 private:
  void send_counts();
  void take_counts();
  void wait(MPI_Request& request, const std::function<void()>& waiting);

  job on_;
  unsigned threads_in_all_;
  bool ended_before_ = false;
  // The progress line's counts: on a rank other than 0, its latest, sent
  // to rank 0 a few times a second; on rank 0, every rank's latest.
  bool shown_;
  survey_counts mine_;
  std::vector<survey_counts> ranks_;
  std::uint64_t sent_ = 0;
  std::vector<std::uint64_t> taken_;
  std::chrono::steady_clock::time_point next_send_;
};

}  // namespace hueprep::mpi
