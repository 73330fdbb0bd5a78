#pragma once
// One output file written by every rank of a job, each its own bytes, in
// rank order: in a new regular file, each rank writes at its own offset
// with MPI-IO, all at once; in a file written in place (standard output, a
// FIFO, a device), rank 0 writes its bytes, then each other rank's, sent to
// it in rank order.
#include <mpi.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "hueprep/mpi/job.h"

namespace hueprep::mpi {

class ordered_file {
 public:
  // `temporary`: the new file's temporary name, the same on every rank, or
  // empty for a file written in place through `fd`, rank 0's. This rank's
  // bytes go from `offset` on. `tag` tells this file's messages apart.
  // Collective.
  ordered_file(const job& on, const std::string& temporary, int fd, std::uint64_t offset, int tag);
  ordered_file(const ordered_file&) = delete;
  ordered_file& operator=(const ordered_file&) = delete;

  // Writes this rank's next bytes: false once a write has failed.
  bool put(const char* bytes, std::size_t size);

  // Ends the writing, collectively: 0, or the errno of this rank's first
  // failure.
  int finish();

 private:
  bool fail(int error);

  job on_;
  bool in_place_;
  int fd_;
  int tag_;
  std::uint64_t offset_;
  MPI_File file_ = MPI_FILE_NULL;
  int error_ = 0;
};

}  // namespace hueprep::mpi
