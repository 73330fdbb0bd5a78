/*
 * Builds the list of outputs from the command line, with named pointers into it, and finds an
 * output's place there.
 */
#include "hueprep/cli/outputs.h"

namespace hueprep::cli {

int outputs::index(const output* out) const {
  for (std::size_t k = 0; k < all.size(); ++k)
    if (all[k].get() == out) return static_cast<int>(k);
  return -1;
}

outputs asked_outputs(const command_line& line) {
  outputs files;
  auto add = [&files](const std::string& name) {
    // Each output has its own allocation, so these pointers survive growth of the vector.
    files.all.push_back(std::make_unique<output>(name));
    return files.all.back().get();
  };
  files.data = add(line.output);
  if (line.ids) files.ids = add(*line.ids);
  if (line.components) files.components = add(*line.components);
  if (line.plot) files.plot = add(*line.plot);
  if (line.table) files.table = add(*line.table);
  return files;
}

}  // namespace hueprep::cli
