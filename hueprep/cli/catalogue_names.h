#pragma once
// The catalogues a command line names: its operands, then the names a
// --files-from list holds, one a line; a directory stands for the files in
// it, in name order (hidden files skipped, subdirectories not entered),
// but a HATS catalogue's directory for itself, one catalogue.
#include <string>
#include <vector>

#include "hueprep/cli/command_line.h"

namespace hueprep::cli {

// Gathers the names into `names`: false, with the name of the list or
// directory that could not be read in `failed` and the reason in `why`.
bool gather_catalogues(const command_line& line, std::vector<std::string>& names,
                       std::string& failed, std::string& why);

}  // namespace hueprep::cli
