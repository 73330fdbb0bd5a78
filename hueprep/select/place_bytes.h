#pragma once
// The place of a shared reading (survey_place) as bytes, to carry from one
// process to another, and back: every field as it was, the extended-format
// counts and positions exact, the units as the readers name them.
#include <string>

#include "hueprep/select/read_survey.h"

namespace hueprep {

std::string place_bytes(const survey_place& place);

// False when `bytes` are not a whole place.
bool place_from_bytes(const std::string& bytes, survey_place& place);

}  // namespace hueprep
