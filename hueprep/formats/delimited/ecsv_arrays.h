#pragma once
// ECSV's array columns: astropy declares a column of N values per row as
// `subtype: float64[N]` in the YAML header and writes each row's values as
// a JSON list, "[21.67,20.26,null,...]", read as NAME[k].
#include <string>
#include <string_view>
#include <vector>

#include "hueprep/formats/columns.h"

namespace hueprep::delimited {

// The array columns an ECSV header declares, and its columns of singles
// (float32, or lists of them), gathered line by line.
class ecsv_shapes {
 public:
  // Takes one line of the YAML header (without its "# "): a column's entry
  // "- {name: X, datatype: string, subtype: 'float32[5]'}", or the block
  // form's "- name: X" and "  subtype: float32[5]" lines, its keys in any
  // order (PyYAML sorts them: "- datatype: string", "  name: X").
  void take(std::string_view line);

  // Gives the header's columns their number of values, or marks them
  // varying, and marks those of singles.
  void apply(std::vector<table_column>& columns) const;

 private:
  // A column's entry as declared, its keys gathered from its lines.
  struct entry {
    std::string name, datatype, subtype;
  };
  std::vector<entry> entries_;
  bool in_entry_ = false;  // the lines are those of entries_.back()
};

// Element `k` (from 0) of a JSON list of `count` numbers, `text`; false
// when `text` is no list of `count` elements or its element k is empty.
bool list_element(std::string_view text, long count, int k, std::string_view& element);

}  // namespace hueprep::delimited
