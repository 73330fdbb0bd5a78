#pragma once
// The processes of a cluster's job (MPI's ranks) and the few collective
// steps the run takes on them: every rank comes to the same decision, the
// first failing rank's.
#include <cstddef>
#include <cstdint>
#include <string>

namespace hueprep::mpi {

struct job {
  int rank = 0;
  int size = 1;
  bool first() const { return rank == 0; }
  bool last() const { return rank == size - 1; }
};

// MPI_COMM_WORLD's rank and size; MPI must be initialised.
job world();

// What a step of the run came to on one rank: 0, or the status to end the
// run with, what failed (the caller's numbering) and errno.
struct step {
  int status = 0;
  int what = 0;
  int error = 0;
  int rank = -1;  // in agree()'s answer, the rank it came from
};

// The first failing rank's step (the lowest), on every rank, or a step of
// status 0 when none failed.
step agree(const job& on, step mine);

// `bytes` of rank `from` on every rank.
void broadcast(const job& on, std::string& bytes, int from);
void broadcast(const job& on, void* data, std::size_t size, int from);

// `value` summed over the ranks, on every rank.
std::uint64_t sum(std::uint64_t value);
// The sum of `value` over the ranks before this one.
std::uint64_t sum_before(const job& on, std::uint64_t value);

// Whole messages of bytes between two ranks, of any size.
void send(const std::string& bytes, int to, int tag);
std::string receive(int from, int tag);

}  // namespace hueprep::mpi
