#pragma once
// The reading of a survey shared among the ranks of a job: the parts cut
// for the threads of every rank, each rank a run of them in order (by
// their bytes), and the join's place relayed from rank to rank.
#include <cstddef>
#include <utility>
#include <vector>

#include "hueprep/mpi/job.h"
#include "hueprep/select/read_survey.h"
#include "hueprep/select/survey_runs.h"

namespace hueprep::mpi {

class shared_reading final : public survey_share {
 public:
  shared_reading(const job& on, unsigned threads);

  unsigned threads_in_all() const override { return threads_in_all_; }
  std::pair<std::size_t, std::size_t> run(const std::vector<survey_piece>& pieces) override;
  void receive(survey_place& place) override;
  void send(survey_place& place) override;

  // The rows this rank joined: [first_row, end_row) of the tables.
  std::int64_t first_row = 0, end_row = 0;
  // The rank whose run ended the reading by a failure or a bad line, or -1.
  int ended_on = -1;

 private:
  job on_;
  unsigned threads_in_all_;
  bool ended_before_ = false;
};

}  // namespace hueprep::mpi
