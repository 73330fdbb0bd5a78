/*
 * Passes running sums along the ranks as a chain, then broadcasts the last rank's result. Both
 * public functions differ only in the sums type and the adding step they give the template, and
 * every rank must call the same one.
 */
#include "hueprep/mpi/relay.h"

#include <mpi.h>

#include <type_traits>

namespace hueprep::mpi {
namespace {

constexpr int sums_tag = 2;

template <class Sums, class Add>
void relay(const job& on, Sums& sums, Add add_mine) {
  // The sums travel as raw bytes, which only a trivially copyable type survives.
  static_assert(std::is_trivially_copyable_v<Sums>);
  // This overwrites what the caller passed in `sums`, so only rank 0's starting values count.
  if (!on.first())
    MPI_Recv(&sums, sizeof sums, MPI_BYTE, on.rank - 1, sums_tag, MPI_COMM_WORLD,
             MPI_STATUS_IGNORE);
  add_mine(sums);
  if (!on.last()) MPI_Send(&sums, sizeof sums, MPI_BYTE, on.rank + 1, sums_tag, MPI_COMM_WORLD);
  MPI_Bcast(&sums, sizeof sums, MPI_BYTE, on.size - 1, MPI_COMM_WORLD);
}

}  // namespace

void relay_colour_sums(const job& on, const float (*colours)[4], std::int64_t first,
                       std::int64_t end, colour_sums& sums) {
  relay(on, sums, [&](colour_sums& s) { add_colours(colours, first, end, s); });
}

void relay_product_sums(const job& on, const float (*colours)[4], std::int64_t first,
                        std::int64_t end, product_sums& sums) {
  relay(on, sums, [&](product_sums& s) { add_products(colours, first, end, s); });
}

}  // namespace hueprep::mpi
