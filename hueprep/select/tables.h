#pragma once
#include <cstddef>
#include <cstdint>

namespace hueprep {

// Rows of the colour tables unless the command line asks for more: files and
// programs downstream are sized for it.
constexpr std::int64_t default_rows = 300'000;

// The most rows a command line may ask for: 32 bytes a row keeps the tables'
// address range (32 TiB) well inside what x86-64 user space offers.
constexpr std::int64_t most_rows = std::int64_t{1} << 40;

// The size of a huge page on x86-64; the tables are aligned to it.
constexpr std::size_t huge_page = std::size_t{2} << 20;

// One row per selected object, in catalogue order; columns are the colour
// indices u-g, g-r, g-i, g-z. The rows are reserved as address space only:
// memory is taken as rows are filled, so a large limit costs nothing until
// the objects are there.
class colour_tables {
 public:
  explicit colour_tables(std::int64_t rows);
  colour_tables(const colour_tables&) = delete;
  colour_tables& operator=(const colour_tables&) = delete;
  ~colour_tables();

  // False when the address space could not be reserved (errno tells why).
  bool reserved() const { return colours != nullptr; }

  float (*colours)[4] = nullptr;  // colour indices, centred once the averages are known
  float (*errors)[4] = nullptr;   // their errors
  std::int64_t rows = 0;          // rows available in each table

 private:
  void* mapping_ = nullptr;
  std::size_t mapping_size_ = 0;
};

}  // namespace hueprep
