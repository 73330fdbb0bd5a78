#pragma once
// The extended sums of the averages and of the covariances, relayed from
// rank to rank in row order: rank r takes the running sums from rank r - 1,
// adds its own rows in order and hands them on, so that every sum is the
// one process's to the last bit, which no tree reduction gives. The sums
// go as the x87 format's bytes, never rounded on the way.
#include <cstdint>

#include "hueprep/analysis/statistics.h"
#include "hueprep/mpi/job.h"

namespace hueprep::mpi {

// Rows [first, end) of `colours` are this rank's; on return `sums` holds
// the sums of every rank's rows, on every rank.
void relay_colour_sums(const job& on, const float (*colours)[4], std::int64_t first,
                       std::int64_t end, colour_sums& sums);
void relay_product_sums(const job& on, const float (*colours)[4], std::int64_t first,
                        std::int64_t end, product_sums& sums);

}  // namespace hueprep::mpi
