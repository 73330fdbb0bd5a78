/*
 * Rows go one of two ways, set at construction: straight into the destination tables, or into
 * blocks of 32768 that copy_to later lays end to end. Blocks are drawn from the pool, when there
 * is one, and handed back on destruction. Only the pool locks, so one object must be filled by one
 * thread at a time.
 */
#include "hueprep/select/selected_rows.h"

#include <algorithm>
#include <cstring>

namespace hueprep {

void selected_rows::add(const float colour[4], const float error[4]) {
  if (tables_ != nullptr) {
    std::memcpy(tables_->colours[at_ + size_], colour, sizeof(float[4]));
    std::memcpy(tables_->errors[at_ + size_], error, sizeof(float[4]));
    ++size_;
    return;
  }
  // Zero when there is no block yet or the last is full: row 32767 ends the first block, row 32768
  // opens the second.
  const std::int64_t row = size_ % block_rows;
  if (row == 0) {
    std::unique_ptr<block> next = pool_ != nullptr ? pool_->take() : nullptr;
    if (!next) next.reset(new block);  // left uninitialised: each row is written
    blocks_.push_back(std::move(next));
  }
  block& last = *blocks_.back();
  std::memcpy(last.colours[row], colour, sizeof(float[4]));
  std::memcpy(last.errors[row], error, sizeof(float[4]));
  ++size_;
}

selected_rows::~selected_rows() {
  if (pool_ != nullptr)
    for (auto& b : blocks_) pool_->give(std::move(b));
}

std::unique_ptr<selected_rows::block> selected_rows::block_pool::take() {
  const std::lock_guard lock(mutex_);
  if (free_.empty()) return nullptr;
  std::unique_ptr<block> b = std::move(free_.back());
  free_.pop_back();
  return b;
}

void selected_rows::block_pool::give(std::unique_ptr<block> b) {
  const std::lock_guard lock(mutex_);
  // With most_ blocks already kept, b keeps its block and frees it.
  if (free_.size() < most_) free_.push_back(std::move(b));
}

void selected_rows::add_id(std::int64_t number, std::string_view id) {
  numbers_.push_back(number);
  ids_.append(id);
  // Ends alone mark the bounds: "ab", "" and "c" give 2, 2, 3.
  id_ends_.push_back(ids_.size());
}

void selected_rows::copy_to(colour_tables& tables, std::int64_t at, std::int64_t count) const {
  if (tables_ != nullptr) {
    if (tables_ != &tables || at_ != at) {
      // The two ranges may overlap within the same tables, which memcpy does not allow.
      std::memmove(tables.colours[at], tables_->colours[at_], static_cast<std::size_t>(count) * 16);
      std::memmove(tables.errors[at], tables_->errors[at_], static_cast<std::size_t>(count) * 16);
    }
    return;
  }
  // count must not exceed size_; 40000 rows copy as 32768, then 7232.
  for (std::int64_t done = 0; done < count;) {
    const block& b = *blocks_[static_cast<std::size_t>(done / block_rows)];
    const std::int64_t rows = std::min(count - done, block_rows);
    std::memcpy(tables.colours[at + done], b.colours, static_cast<std::size_t>(rows) * 16);
    std::memcpy(tables.errors[at + done], b.errors, static_cast<std::size_t>(rows) * 16);
    done += rows;
  }
}

}  // namespace hueprep
