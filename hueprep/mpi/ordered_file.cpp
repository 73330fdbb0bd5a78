/*
 * Writes one rank's share of a common output file, either at its own offset through MPI-IO or by
 * way of rank 0. The constructor picks the way, put() is called for each run of bytes, and
 * finish() must be called on every rank, even after a failure. The first error is kept in error_
 * and turns later put() calls away.
 */
#include "hueprep/mpi/ordered_file.h"

#include <cerrno>
#include <cstring>

#include "hueprep/base/write_all.h"

namespace hueprep::mpi {
namespace {

// The errno nearest an MPI error, for the message that tells it.
int errno_of(int mpi_error) {
  int error_class = 0;
  MPI_Error_class(mpi_error, &error_class);
  switch (error_class) {
    case MPI_ERR_NO_SPACE:
      return ENOSPC;
    case MPI_ERR_QUOTA:
      return EDQUOT;
    case MPI_ERR_ACCESS:
      return EACCES;
    case MPI_ERR_READ_ONLY:
      return EROFS;
    case MPI_ERR_NO_SUCH_FILE:
      return ENOENT;
    default:
      return EIO;
  }
}

}  // namespace

ordered_file::ordered_file(const job& on, const std::string& temporary, int fd,
                           std::uint64_t offset, int tag)
    : on_(on), in_place_(temporary.empty()), fd_(fd), tag_(tag), offset_(offset) {
  if (in_place_) return;
  const int opened =
      MPI_File_open(MPI_COMM_WORLD, temporary.c_str(), MPI_MODE_WRONLY, MPI_INFO_NULL, &file_);
  // MPI files return their errors by default instead of ending the job, so a failed open is kept
  // here for put() and finish() to report.
  if (opened != MPI_SUCCESS) fail(errno_of(opened));
}

bool ordered_file::fail(int error) {
  // Later errors are often consequences of the first, so they do not replace it.
  if (error_ == 0) error_ = error;
  return false;
}

bool ordered_file::put(const char* bytes, std::size_t size) {
  if (error_ != 0) return false;
  // An empty message is the end mark that finish() waits for, so empty input must not be sent.
  if (size == 0) return true;
  if (in_place_) {
    if (!on_.first()) {
      MPI_Send(bytes, static_cast<int>(size), MPI_BYTE, 0, tag_, MPI_COMM_WORLD);
      return true;
    }
    return write_all(fd_, bytes, size) || fail(errno);
  }
  MPI_Status status;
  const int written = MPI_File_write_at(file_, static_cast<MPI_Offset>(offset_), bytes,
                                        static_cast<int>(size), MPI_BYTE, &status);
  int count = 0;
  MPI_Get_count(&status, MPI_BYTE, &count);
  if (written != MPI_SUCCESS) return fail(errno_of(written));
  // A short write without an MPI error is taken as a full device.
  if (static_cast<std::size_t>(count) != size) return fail(ENOSPC);
  offset_ += size;
  return true;
}

int ordered_file::finish() {
  if (in_place_) {
    // Rank 0 takes the other ranks' bytes in rank order, each ended by an
    // empty message; a rank that failed sends only the end.
    if (!on_.first()) {
      MPI_Send(nullptr, 0, MPI_BYTE, 0, tag_, MPI_COMM_WORLD);
      return error_;
    }
    std::string buffer;
    for (int from = 1; from < on_.size; ++from) {
      for (;;) {
        MPI_Status status;
        // The probe tells the size of the next message, so the buffer can be fitted before
        // receiving it.
        MPI_Probe(from, tag_, MPI_COMM_WORLD, &status);
        int size = 0;
        MPI_Get_count(&status, MPI_BYTE, &size);
        buffer.resize(static_cast<std::size_t>(size));
        MPI_Recv(buffer.data(), size, MPI_BYTE, from, tag_, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        // Tested after the receive, so that the end mark itself is taken off the queue.
        if (size == 0) break;
        // After a failed write, rank 0 goes on receiving and drops the bytes; otherwise the
        // senders could block for ever in MPI_Send.
        if (error_ == 0 && !write_all(fd_, buffer.data(), buffer.size())) fail(errno);
      }
    }
    return error_;
  }
  if (file_ != MPI_FILE_NULL) {
    const int closed = MPI_File_close(&file_);
    if (closed != MPI_SUCCESS) fail(errno_of(closed));
  }
  return error_;
}

}  // namespace hueprep::mpi
