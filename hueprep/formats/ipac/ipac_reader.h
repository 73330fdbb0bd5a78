#pragma once
// IPAC tables, as IRSA serves them: '\' keyword and comment lines, a header
// of rows between bars -- the names, then the types, the units and the
// null values, each optional -- and rows whose values stand in the columns
// the names' bars mark out.
#include "hueprep/formats/catalogue_reader.h"

namespace hueprep::ipac {

// Known by its first line that is not blank nor a keyword: a row of names
// between bars, followed by a row of types.
extern const catalogue_reader ipac_catalogue;

}  // namespace hueprep::ipac
