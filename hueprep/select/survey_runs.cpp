#include "hueprep/select/survey_runs.h"

#include <algorithm>
#include <cstdint>

namespace hueprep {

std::vector<std::size_t> runs_of(const std::vector<survey_piece>& pieces, int ranks) {
  // A byte more for each piece: empty catalogues are shared too.
  std::uint64_t total = 0;
  for (const survey_piece& p : pieces) total += p.bytes + 1;
  std::size_t first_shared = 0;  // the pieces before it are rank 0's
  for (std::size_t k = 0; k < pieces.size(); ++k)
    if (!pieces[k].regular) first_shared = k + 1;
  std::vector<std::size_t> starts(static_cast<std::size_t>(ranks) + 1, pieces.size());
  starts[0] = 0;
  std::uint64_t before = 0;
  std::size_t k = 0;
  for (int r = 1; r < ranks; ++r) {
    // The first piece that starts at or past rank r's share of the bytes.
    const std::uint64_t share =
        total / static_cast<std::uint64_t>(ranks) * static_cast<std::uint64_t>(r) +
        total % static_cast<std::uint64_t>(ranks) * static_cast<std::uint64_t>(r) /
            static_cast<std::uint64_t>(ranks);
    while (k < pieces.size() && before < share) before += pieces[k++].bytes + 1;
    starts[static_cast<std::size_t>(r)] = std::max(k, first_shared);
  }
  return starts;
}

}  // namespace hueprep
