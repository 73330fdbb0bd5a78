#pragma once
// VizieR's tab-separated tables (its "tsv" output): '#' comment lines, a
// header row of the names, a row of their units, a row of dashes, then a
// row per object.
#include "hueprep/formats/catalogue_reader.h"

namespace hueprep::vizier {

// Known by a header row of tab-separated names that name the columns,
// followed by a line and a line of dashes.
extern const catalogue_reader vizier_catalogue;

}  // namespace hueprep::vizier
