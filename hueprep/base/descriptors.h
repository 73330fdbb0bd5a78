#pragma once
// The file descriptors a process may still open: its soft limit
// (RLIMIT_NOFILE, `ulimit -n`) less those open now. A thread that reads
// holds descriptors of its own, so that under a low limit fewer threads
// read, rather than a thread's open failing the run (a thread is a
// speed-up, never a need).

namespace hueprep {

// How many more descriptors this process may open; a large number when
// that cannot be told.
unsigned descriptors_free();

}  // namespace hueprep
