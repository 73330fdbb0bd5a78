#pragma once
// A FIELD of a VOTable TABLE, as its attributes declare it: its name, its
// datatype and array size, and the VALUES null that marks a missing value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hueprep/formats/columns.h"

namespace hueprep::votable {

enum class datatype {
  boolean,
  bit,
  unsigned_byte,
  short_integer,
  integer,
  long_integer,
  character,
  unicode_character,
  single,
  double_real,
  single_complex,
  double_complex,
};

struct field {
  std::string name;  // its name, or its ID when it has none
  datatype type = datatype::character;
  // Its elements: 1 for a scalar, the product of arraysize's sizes for an
  // array; of a variable array ("*", "5*", "3x*"), those of a unit of its
  // last dimension, the count of such units coming with each value.
  std::uint64_t count = 1;
  bool variable = false;
  bool has_null = false;
  std::string null;  // VALUES null, as written
};

// The datatype a `datatype` attribute names; false for a name VOTable
// does not define.
bool parse_datatype(std::string_view word, datatype& type);

// Reads an arraysize attribute into `f`: "5", "3x4", "*", "5*", "3x*".
// False when it is none of these (or its elements are more than 2^40).
bool parse_arraysize(std::string_view text, field& f);

// The bytes of one element in the BINARY serialisations; 0 for bits,
// which are packed eight to a byte.
std::size_t element_bytes(datatype type);

// The bytes of `elements` elements of `type` in the BINARY serialisations.
std::uint64_t bytes_of(datatype type, std::uint64_t elements);

// Whether values of `type` can be read as numbers of a colour index:
// unsignedByte, short, int, long, float and double. Booleans, bits,
// characters and complex numbers are not.
bool numeric(datatype type);

// The FIELD as a table's column is chosen among the others: a scalar or a
// fixed array of numbers is numeric, with as many values as elements; a
// string, a variable array or any other type is no number.
table_column as_table_column(const field& f);

}  // namespace hueprep::votable
