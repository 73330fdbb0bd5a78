#pragma once
// Where each selected object stands, kept in memory for the table of the
// selection (--table): its catalogue, its line or row number from 1, and its
// identifier, row by row in var.dat's order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hueprep {

class object_places {
 public:
  // The catalogue (its index among those read) and what it is made of
  // ("line" or "row") of the rows added next.
  void in_catalogue(std::size_t catalogue, const char* unit);

  void add(std::int64_t number, std::string_view id);

  std::int64_t size() const { return static_cast<std::int64_t>(numbers_.size()); }
  std::size_t catalogue(std::int64_t k) const { return catalogues_[index(k)]; }
  std::int64_t number(std::int64_t k) const { return numbers_[index(k)]; }
  std::string_view id(std::int64_t k) const {
    const std::size_t from = k == 0 ? 0 : id_ends_[index(k) - 1];
    return std::string_view(ids_).substr(from, id_ends_[index(k)] - from);
  }

  // The places as bytes, and the places of such bytes added after those
  // held (with what their catalogues were made of): how places made in
  // another process are joined to these.
  std::string to_bytes() const;
  void append_bytes(std::string_view bytes);

  // Whether any row has an identifier.
  bool any_id() const { return !ids_.empty(); }
  // Whether every catalogue read is made of lines (fixed-column text), not
  // of a table's rows.
  bool all_lines() const { return seen_ && all_lines_; }

 private:
  static std::size_t index(std::int64_t k) { return static_cast<std::size_t>(k); }

  std::size_t current_ = 0;
  bool seen_ = false;
  bool all_lines_ = true;
  std::vector<std::size_t> catalogues_;
  std::vector<std::int64_t> numbers_;
  std::vector<std::size_t> id_ends_;  // where each row's identifier ends in ids_
  std::string ids_;
};

}  // namespace hueprep
