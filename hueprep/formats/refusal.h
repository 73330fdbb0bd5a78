#pragma once
// Why a catalogue that no reader knows is refused, rather than read as the
// survey's text and taken for an empty catalogue: an HTML page (a web
// service's error page), a JSON answer and XML that is no VOTable by their
// first bytes; anything else by its first line that is neither blank nor
// a comment.
#include <string>

#include "hueprep/formats/catalogue_reader.h"

namespace hueprep {

// The reason for the user; empty when the head holds only blank and
// comment lines, or nothing: an empty catalogue, no refusal.
std::string refusal_of(const catalogue_head& head);

}  // namespace hueprep
