// The permutation a selection sort produces: at step i, the first position
// holding the smallest value among positions i..n is exchanged with i.
//
// Done literally that costs n^2/2 comparisons. The same permutation follows
// in O(n log n) from three observations:
//  - A NaN never moves: a comparison with it is false, so it is never picked
//    as the smallest, and a NaN at position i is replaced by nothing. The
//    other values are selection-sorted over the remaining positions.
//  - Values come out in ascending order; the first position of the current
//    smallest value v is the least position still holding a v.
//  - Exchanging it with position i moves the larger value w found at i to
//    that position: in w's set of positions, i (its least) becomes m.
// So keep, per distinct value, a min-heap of the positions holding it, and
// replay the exchanges. The plain algorithm serves small n, and any n when
// the workspace cannot be allocated.
#include "ordperm.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

// Below this size the plain algorithm is faster than building the heaps.
constexpr std::int32_t plain_limit = 100;

// The comparison is the quiet one: `>` on a NaN raises the invalid
// operation, which a caller that traps it (gfortran -ffpe-trap=invalid)
// dies of; isgreater gives the same answer and raises nothing.
void plain_order(std::int32_t n, const float* a, std::int32_t* idx) {
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t m = i;
    for (std::int32_t k = i + 1; k < n; ++k)
      if (std::isgreater(a[idx[m] - 1], a[idx[k] - 1])) m = k;
    std::swap(idx[i], idx[m]);
  }
}

// Unsigned key whose order is the order of the floats, with -0 equal to +0.
u32 order_key(float x) {
  const u32 bits = x == 0.0f ? 0u : std::bit_cast<u32>(x);
  return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

// Stable LSD radix sort of (key << 32 | position) records by key, in passes
// of 11 bits; returns whichever of the two buffers holds the result.
u64* sort_by_key(u64* records, u64* scratch, u32 n) {
  constexpr int bits = 11;
  constexpr u32 buckets = 1u << bits;
  for (int shift = 32; shift < 64; shift += bits) {
    u32 count[buckets + 1] = {};
    for (u32 k = 0; k < n; ++k) ++count[((records[k] >> shift) & (buckets - 1)) + 1];
    if (count[((records[0] >> shift) & (buckets - 1)) + 1] == n) continue;  // one bucket
    for (u32 b = 1; b <= buckets; ++b) count[b] += count[b - 1];
    for (u32 k = 0; k < n; ++k)
      scratch[count[(records[k] >> shift) & (buckets - 1)]++] = records[k];
    std::swap(records, scratch);
  }
  return records;
}

// Min-heap of positions in heap[0..size).
void sift_down(u32* heap, u32 size, u32 hole, u32 value) {
  for (;;) {
    u32 child = 2 * hole + 1;
    if (child >= size) break;
    if (child + 1 < size && heap[child + 1] < heap[child]) ++child;
    if (heap[child] >= value) break;
    heap[hole] = heap[child];
    hole = child;
  }
  heap[hole] = value;
}

// `block` holds 2n 64-bit words.
void fast_order(std::int32_t n32, const float* a, std::int32_t* idx, u64* block) {
  const u32 n = static_cast<u32>(n32);
  for (u32 p = 0; p < n; ++p) idx[p] = static_cast<std::int32_t>(p + 1);

  // Non-NaN positions, sorted by value, then by position.
  u32 count = 0;
  for (u32 p = 0; p < n; ++p)
    if (!std::isnan(a[p])) block[count++] = (u64{order_key(a[p])} << 32) | p;
  if (count == 0) return;
  const u64* sorted = sort_by_key(block, block + n, count);
  u32* const spare = reinterpret_cast<u32*>(sorted == block ? block + n : block);

  // heap[count]: positions grouped by value; each group's run is sorted, so
  // it is already a min-heap. group_of[n]: the group of each item.
  u32* const heap = spare;
  u32* const group_of = spare + count;
  u32 groups = 0;
  for (u32 k = 0; k < count; ++k) {
    if (k == 0 || sorted[k] >> 32 != sorted[k - 1] >> 32) ++groups;
    const u32 position = static_cast<u32>(sorted[k]);
    heap[k] = position;
    group_of[position] = groups - 1;
  }
  // The sorted records are no longer needed: their space holds each group's
  // first heap slot and the number of positions it still holds.
  u32* const start = reinterpret_cast<u32*>(const_cast<u64*>(sorted));
  u32* const size = start + groups;
  for (u32 k = 0, g = 0; k < count; ++k)
    if (k == 0 || group_of[heap[k]] != group_of[heap[k - 1]]) start[g++] = k;
  for (u32 g = 0; g < groups; ++g) size[g] = (g + 1 < groups ? start[g + 1] : count) - start[g];

  // Replay the selection, smallest value first.
  u32 i = 0;
  for (u32 g = 0; g < groups; ++g) {
    u32* const own = heap + start[g];
    while (size[g] != 0) {
      while (std::isnan(a[i])) ++i;  // a NaN's position is never filled
      const u32 m = own[0];
      --size[g];
      sift_down(own, size[g], 0, own[size[g]]);
      if (m != i) {
        // The item at i, of a larger value w, moves to m: in w's heap its
        // least position i is replaced by m.
        const u32 w = group_of[idx[i] - 1];
        sift_down(heap + start[w], size[w], 0, m);
        std::swap(idx[i], idx[m]);
      }
      ++i;
    }
  }
}

}  // namespace

extern "C" void ordperm_(const std::int32_t* n, const float* a, std::int32_t* idx) {
  const std::int32_t count = *n;
  if (count <= 0) return;
  if (count > plain_limit) {
    if (void* block = std::malloc(2 * static_cast<std::size_t>(count) * sizeof(u64))) {
      fast_order(count, a, idx, static_cast<u64*>(block));
      std::free(block);
      return;
    }
  }
  for (std::int32_t k = 0; k < count; ++k) idx[k] = k + 1;
  plain_order(count, a, idx);
}
