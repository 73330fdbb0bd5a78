#pragma once
// Where each selected object stands, kept in memory for the table of the
// selection (--table): its catalogue, its line or row number from 1, and its
// identifier, row by row in var.dat's order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hueprep/base/block_list.h"

namespace hueprep {

class object_places {
 public:
  // The catalogue (its index among those read), what it is made of
  // ("line" or "row") and whether it has an identifier column, of the rows
  // added next.
  void in_catalogue(std::size_t catalogue, const char* unit, bool identifier = false);

  void add(std::int64_t number, std::string_view id);

  std::int64_t size() const { return static_cast<std::int64_t>(places_.size()); }
  std::size_t catalogue(std::int64_t k) const { return places_[index(k)].catalogue; }
  std::int64_t number(std::int64_t k) const { return places_[index(k)].number; }
  std::string_view id(std::int64_t k) const {
    const place& p = places_[index(k)];
    return {p.id, p.id_size};
  }

  // The places as bytes, and the places of such bytes added after those
  // held (with what their catalogues were made of): how places made in
  // another process are joined to these. False when `bytes` are not whole
  // places.
  std::string to_bytes() const;
  bool append_bytes(std::string_view bytes);

  // Whether any catalogue read has an identifier column, or any row an
  // identifier: the table then has its column, however many rows it has.
  bool any_id() const { return any_id_; }
  // Whether every catalogue read is made of lines (fixed-column text), not
  // of a table's rows.
  bool all_lines() const { return seen_ && all_lines_; }

 private:
  static std::size_t index(std::int64_t k) { return static_cast<std::size_t>(k); }
  void add_place(std::size_t catalogue, std::int64_t number, std::string_view id);

  std::size_t current_ = 0;
  bool seen_ = false;
  bool all_lines_ = true;
  bool any_id_ = false;
  struct place {
    std::size_t catalogue;
    std::int64_t number;
    const char* id;  // in ids_
    std::size_t id_size;
  };
  block_list<place> places_;
  text_blocks ids_;
};

}  // namespace hueprep
