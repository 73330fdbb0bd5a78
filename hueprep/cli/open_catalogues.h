#pragma once
// The catalogues of a run, opened before the long reading.
#include <string>
#include <vector>

#include "hueprep/cli/command_line.h"
#include "hueprep/cli/outputs.h"
#include "hueprep/select/read_survey.h"

namespace hueprep::cli {

// Opens each of `names` as the run reads it, into `catalogues`: a name that
// names no file, or a file an output would overwrite (the --files-from
// list among them), fails the run before it reads (told; the status
// returned, else 0). A HATS directory is one
// catalogue of its partitions; a regular file is closed, to be opened again
// as it is read; anything else (standard input, a pipe) is kept open. On a
// failure, what was kept open is closed. `stdin_answered`: a question was
// answered on standard input, whose bytes after the answer its buffer may
// already hold, so that standard input, under any name, is no catalogue.
int open_catalogues(const command_line& line, const std::vector<std::string>& names,
                    const outputs& files, std::vector<survey_catalogue>& catalogues,
                    bool stdin_answered = false);

// Closes what open_catalogues kept open.
void close_catalogues(std::vector<survey_catalogue>& catalogues);

}  // namespace hueprep::cli
