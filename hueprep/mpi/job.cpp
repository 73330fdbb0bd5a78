/*
 * Wraps the MPI calls the ranks share, all on MPI_COMM_WORLD. agree(), the broadcasts and the sums
 * are collective, so every rank must reach them in the same order or the job hangs. send() and
 * receive() pair up between two ranks: the size travels first, then the bytes in pieces.
 */
#include "hueprep/mpi/job.h"

#include <mpi.h>

#include <climits>

namespace hueprep::mpi {

job world() {
  job j;
  MPI_Comm_rank(MPI_COMM_WORLD, &j.rank);
  MPI_Comm_size(MPI_COMM_WORLD, &j.size);
  return j;
}

step agree(const job& on, step mine) {
  // A rank without a failure offers on.size, which is above any real rank, so the minimum is the
  // lowest failing rank. With 4 ranks of which 1 and 3 fail, the offers are 4, 1, 4, 3 and `first`
  // is 1 everywhere. All ranks therefore take the same branch below and name the same root.
  const int candidate = mine.status != 0 ? on.rank : on.size;
  int first = on.size;
  MPI_Allreduce(&candidate, &first, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
  if (first == on.size) return {};
  int fields[3] = {mine.status, mine.what, mine.error};
  MPI_Bcast(fields, 3, MPI_INT, first, MPI_COMM_WORLD);
  return {fields[0], fields[1], fields[2], first};
}

void broadcast(const job& on, void* data, std::size_t size, int from) {
  (void)on;
  auto* p = static_cast<char*>(data);
  // MPI counts in int: large data goes in pieces.
  while (size > 0) {
    // `size` must be equal on every rank, as it decides how many broadcasts are made.
    // 5,000,000,000 bytes go as 2,147,483,647 twice and then 705,032,706.
    const std::size_t piece = size < INT_MAX ? size : INT_MAX;
    MPI_Bcast(p, static_cast<int>(piece), MPI_BYTE, from, MPI_COMM_WORLD);
    p += piece;
    size -= piece;
  }
}

void broadcast(const job& on, std::string& bytes, int from) {
  std::uint64_t size = bytes.size();
  MPI_Bcast(&size, 1, MPI_UINT64_T, from, MPI_COMM_WORLD);
  // The other ranks need the room before the bytes arrive; on `from` this changes nothing.
  bytes.resize(size);
  broadcast(on, bytes.data(), size, from);
}

std::uint64_t sum(std::uint64_t value) {
  std::uint64_t total = 0;
  MPI_Allreduce(&value, &total, 1, MPI_UINT64_T, MPI_SUM, MPI_COMM_WORLD);
  return total;
}

std::uint64_t sum_before(const job& on, std::uint64_t value) {
  std::uint64_t before = 0;
  // Values 5, 3, 2 on ranks 0 to 2 give 0, 5, 8.
  MPI_Exscan(&value, &before, 1, MPI_UINT64_T, MPI_SUM, MPI_COMM_WORLD);
  return on.first() ? 0 : before;  // MPI_Exscan leaves rank 0's undefined
}

void send(const std::string& bytes, int to, int tag) {
  const std::uint64_t size = bytes.size();
  MPI_Send(&size, 1, MPI_UINT64_T, to, tag, MPI_COMM_WORLD);
  for (std::size_t at = 0; at < bytes.size(); at += INT_MAX) {
    const std::size_t piece = bytes.size() - at < INT_MAX ? bytes.size() - at : INT_MAX;
    MPI_Send(bytes.data() + at, static_cast<int>(piece), MPI_BYTE, to, tag, MPI_COMM_WORLD);
  }
}

std::string receive(int from, int tag) {
  std::uint64_t size = 0;
  MPI_Recv(&size, 1, MPI_UINT64_T, from, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  std::string bytes(size, '\0');
  // Cuts the pieces just as send() does; MPI keeps messages of one sender and tag in order, so
  // they land in sequence.
  for (std::size_t at = 0; at < bytes.size(); at += INT_MAX) {
    const std::size_t piece = bytes.size() - at < INT_MAX ? bytes.size() - at : INT_MAX;
    MPI_Recv(bytes.data() + at, static_cast<int>(piece), MPI_BYTE, from, tag, MPI_COMM_WORLD,
             MPI_STATUS_IGNORE);
  }
  return bytes;
}

}  // namespace hueprep::mpi
