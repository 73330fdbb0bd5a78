#pragma once
// The rows a part of a reading selected, in catalogue order, kept until the
// part is joined to those before it: the colours and their errors and, for
// the --ids file, where each object stands. Rows are kept in blocks, so that
// growing never copies those already kept.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "hueprep/select/tables.h"

namespace hueprep {

class selected_rows {
  struct block;

 public:
  // Blocks of rows that parts no longer hold, kept for the parts after
  // them: memory once faulted in is written again, not asked for anew. At
  // most `most` are kept; the pool must outlive the rows that take from it.
  class block_pool {
   public:
    explicit block_pool(std::size_t most) : most_(most) {}
    std::unique_ptr<block> take();
    void give(std::unique_ptr<block> b);

   private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<block>> free_;
    std::size_t most_;
  };

  // Keeps up to `most` rows (the tables' size: more are of no use), in
  // blocks from `pool` when one is given.
  explicit selected_rows(std::int64_t most, block_pool* pool = nullptr)
      : most_(most), pool_(pool) {}
  selected_rows(const selected_rows&) = delete;
  selected_rows& operator=(const selected_rows&) = delete;
  ~selected_rows();

  // Keeps the rows in `tables` themselves, from row `at` on, where a part
  // read in its turn -- on one thread -- is joined: nothing is copied then.
  selected_rows(colour_tables& tables, std::int64_t at)
      : most_(tables.rows - at), tables_(&tables), at_(at) {}

  bool full() const { return size_ >= most_; }
  std::int64_t size() const { return size_; }

  // Appends a row; the caller checks full() first.
  void add(const float colour[4], const float error[4]);

  // Where the row last added stands: its number in the part, and a table's
  // identifier (empty when there is none).
  void add_id(std::int64_t number, std::string_view id);

  // Copies the first `count` rows into `tables` from row `at` on, unless
  // they are there already.
  void copy_to(colour_tables& tables, std::int64_t at, std::int64_t count) const;

  // Calls `each(number, id)` for the first `count` rows, in order.
  template <class Each>
  void each_id(std::int64_t count, Each each) const {
    std::size_t from = 0;
    for (std::int64_t k = 0; k < count && k < static_cast<std::int64_t>(numbers_.size()); ++k) {
      const std::size_t to = id_ends_[static_cast<std::size_t>(k)];
      each(numbers_[static_cast<std::size_t>(k)], std::string_view(ids_).substr(from, to - from));
      from = to;
    }
  }

 private:
  static constexpr std::int64_t block_rows = 1 << 15;
  struct block {
    float colours[block_rows][4];
    float errors[block_rows][4];
  };

  std::int64_t most_;
  block_pool* pool_ = nullptr;
  std::int64_t size_ = 0;
  colour_tables* tables_ = nullptr;  // where the rows are kept in place, if they are
  std::int64_t at_ = 0;
  std::vector<std::unique_ptr<block>> blocks_;
  std::vector<std::int64_t> numbers_;
  std::vector<std::size_t> id_ends_;  // where each row's identifier ends in ids_
  std::string ids_;
};

}  // namespace hueprep
