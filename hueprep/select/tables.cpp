#include "hueprep/select/tables.h"

#include <sys/mman.h>

#include <cstdint>

namespace hueprep {

colour_tables::colour_tables(std::int64_t row_count) {
  // Each table starts on a huge page: filling it then faults 2 MB at a time
  // instead of 4 KB. One huge page more than needed leaves room to align.
  const std::size_t rows_size = static_cast<std::size_t>(row_count) * sizeof(float[4]);
  const std::size_t table_size = (rows_size + huge_page - 1) & ~(huge_page - 1);
  const std::size_t size = 2 * table_size + huge_page;
  void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapping == MAP_FAILED) return;
  mapping_ = mapping;
  mapping_size_ = size;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapping);
  const std::uintptr_t aligned = (start + huge_page - 1) & ~(std::uintptr_t{huge_page} - 1);
  char* first = reinterpret_cast<char*>(aligned);
  ::madvise(first, 2 * table_size, MADV_HUGEPAGE);
  colours = reinterpret_cast<float(*)[4]>(first);
  errors = reinterpret_cast<float(*)[4]>(first + table_size);
  rows = row_count;
}

colour_tables::~colour_tables() {
  if (mapping_ != nullptr) ::munmap(mapping_, mapping_size_);
}

}  // namespace hueprep
