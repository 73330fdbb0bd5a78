#pragma once
// The --ids file: for each row of var.dat, in the same order, where its
// object stands in the catalogue -- its line number, or a table's row number,
// from 1 -- and, for a table, the value of its identifier column, so that
// the rows can be matched back to the objects.
#include <cstdint>
#include <string_view>

namespace hueprep {

class object_ids {
 public:
  // Writes to `fd`, through a buffer.
  explicit object_ids(int fd) : fd_(fd) {}
  object_ids(const object_ids&) = delete;
  object_ids& operator=(const object_ids&) = delete;

  // One line: "NUMBER" or "NUMBER ID".
  void add(std::int64_t number, std::string_view id);

  // Writes what the buffer holds: false, with errno set, when a write failed
  // (then or before).
  bool flush();

 private:
  int fd_;
  bool failed_ = false;
  int error_ = 0;
  std::size_t used_ = 0;
  char buffer_[1 << 16];
};

}  // namespace hueprep
